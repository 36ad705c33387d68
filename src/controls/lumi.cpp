#include "controls/lumi.h"

namespace controls {

TLumi::TLumi(forms::TComponent* owner) : TShape(owner) {
  // The rectangle covers every pixel of the lamp, so a lamp that switches repaints itself alone,
  // without the bar graph beneath it and the neighbours whose outlines it shares (a meter's tick
  // costs a third of the paint events and of the time that way).
  SetControlStyle(ControlStyle() | forms::csOpaque);
  UpdatePeerLook();
  SetBounds(Left(), Top(), 16, 6);
  Renew(colorOn_);
}

void TLumi::Renew(forms::TColor colorOn) {
  colorOn_ = colorOn;
  colorOff_ = kColorOff;
  colorFrame_ = forms::clBlack;
  frame_ = true;
  on_ = false;
  Brush()->SetColor(colorOff_);
  Pen()->SetColor(forms::clBlack);
}

void TLumi::SetOn(bool on) {
  if (on == on_) return;
  Brush()->SetColor(on ? colorOn_ : colorOff_);
  on_ = on;
}

}  // namespace controls
