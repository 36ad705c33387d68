#pragma once
// What the controls with items share on their peers (list box, combo box), and the field colour
// they share with the edit: the selected index kept across insertions and deletions, the items
// handed to Qt, the field (the area behind the text or the items) in the control's colour.
#include <QStringList>

#include <string>
#include <vector>

#include "host/forms/graphics.h"

class QWidget;

namespace forms::host {

// The selected index after an item was inserted at `index`: a selection at or after it moves down.
inline int SelectionAfterInsert(int selected, int index) { return selected >= index ? selected + 1 : selected; }
// The selected index after the item at `index` was deleted: the selected item going away leaves
// nothing selected; later ones move up.
inline int SelectionAfterDelete(int selected, int index) {
  if (selected == index) return -1;
  return selected > index ? selected - 1 : selected;
}

QStringList ToQStrings(const std::vector<std::string>& items);

// Paints the peer's field in `color`; nothing without a peer.
void SetFieldColor(QWidget* peer, TColor color);

}  // namespace forms::host
