#pragma once
// A Qt check box or radio button that takes a click anywhere in its rectangle. Qt's own buttons
// answer only over the box and the text; on the original platform the whole control is the click
// area, so a click in the blank right of a short caption toggles too (the mouse and the
// automation channel's click at the control's centre alike).
#include <QPoint>

namespace forms::host {

template <typename Button>
class WholeRectClick : public Button {
 protected:
  bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

}  // namespace forms::host
