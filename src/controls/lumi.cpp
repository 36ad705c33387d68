#include "controls/lumi.h"

namespace controls {

TLumi::TLumi(forms::TComponent* owner) : TShape(owner) {
  SetBounds(Left(), Top(), 16, 6);
  Brush()->SetColor(colorOff_);
  Pen()->SetColor(forms::clBlack);
}

void TLumi::SetOn(bool on) {
  if (on == on_) return;
  Brush()->SetColor(on ? colorOn_ : colorOff_);
  on_ = on;
}

}  // namespace controls
