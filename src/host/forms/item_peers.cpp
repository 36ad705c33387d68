/*
 * Converts item texts into a Qt string list and paints a peer's field colour through its palette.
 */
#include "host/forms/item_peers.h"

#include <QPalette>
#include <QString>
#include <QWidget>

namespace forms::host {

QStringList ToQStrings(const std::vector<std::string>& items) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(items.size()));
  for (const std::string& item : items) list.append(QString::fromStdString(item));
  return list;
}

void SetFieldColor(QWidget* peer, TColor color) {
  if (peer == nullptr) return;
  QPalette pal = peer->palette();
  // Only the Base role changes; the rest of the peer's palette stays as it was.
  pal.setColor(QPalette::Base, ToQColor(color));
  peer->setPalette(pal);
}

}  // namespace forms::host
