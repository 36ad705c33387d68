#pragma once
// One lamp of a level meter: a rectangle with a black one-pixel outline, filled with ColorOn when
// lit and ColorOff when dark. The fill changes, and the lamp repaints, only when the lamp is
// switched to the other state; ColorOn and ColorOff take effect at the next switch.
//
// The stored property `_On` is read with On() and written with SetOn() here: a name that begins
// with an underscore and a capital letter is reserved in C++.
#include "host/forms/shape.h"

namespace controls {

class TLumi : public forms::TShape {
 public:
  // 16 x 6, green when lit, grey when dark, dark.
  explicit TLumi(forms::TComponent* owner);
  const char* ClassName() const override { return "TLumi"; }

  forms::TColor ColorOn() const { return colorOn_; }
  void SetColorOn(forms::TColor color) { colorOn_ = color; }
  forms::TColor ColorOff() const { return colorOff_; }
  void SetColorOff(forms::TColor color) { colorOff_ = color; }
  // Kept for the stored form; they do not change the drawing.
  forms::TColor ColorFrame() const { return colorFrame_; }
  void SetColorFrame(forms::TColor color) { colorFrame_ = color; }
  bool Frame() const { return frame_; }
  void SetFrame(bool frame) { frame_ = frame; }

  bool On() const { return on_; }
  void SetOn(bool on);

  // Back to the state of a new lamp whose ColorOn is `colorOn`: dark, grey when dark, a black
  // outline. A bar graph that rebuilds its column hands the lamps it keeps through here, so that
  // they are as good as new ones; a lamp that is dark already keeps its fill and does not repaint.
  void Renew(forms::TColor colorOn);

 private:
  static constexpr forms::TColor kColorOff = forms::RGB(128, 128, 128);

  forms::TColor colorOn_ = forms::RGB(0, 255, 0);
  forms::TColor colorOff_ = kColorOff;
  forms::TColor colorFrame_ = forms::clBlack;
  bool frame_ = true;
  bool on_ = false;
};

}  // namespace controls
