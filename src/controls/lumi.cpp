#include "controls/lumi.h"

namespace controls {

// A window of four cards holds thousands of lamps: they are windowless, drawn by their bar graph.
// A lamp that switches invalidates its rectangle there, so the lamps that switch in one tick make
// one update region of their meter, painted in one paint event without walking any siblings.
TLumi::TLumi(forms::TComponent* owner) : TShape(owner, TWindowless{}) {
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
