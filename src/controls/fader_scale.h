#pragma once
// The decibel scale a window draws beside its faders, as assistive technology reads it: marks in
// dB at fader positions, a position between two marks read by straight interpolation between them
// (what the eye does against the printed scale), a position beyond the outermost marks by the
// nearest two marks' slope. A scale whose bottom mark is "∞" reads the bottom position as
// "−∞ dB".
#include <span>
#include <string>

namespace controls {

struct TScaleMark {
  int position;  // the fader position whose knob centre stands at the mark
  double db;
};

class TFaderScale {
 public:
  // At least two marks, in rising position; `silentBottom`: the position `bottom` reads −∞ dB.
  TFaderScale(std::span<const TScaleMark> marks, bool silentBottom, int bottom = 0)
      : marks_(marks), silentBottom_(silentBottom), bottom_(bottom) {}

  double Db(int position) const;
  // One decimal at most: "−10 dB", "−12.3 dB", "+22.5 dB", "−∞ dB".
  std::string Text(int position) const;
  std::span<const TScaleMark> Marks() const { return marks_; }

 private:
  std::span<const TScaleMark> marks_;
  bool silentBottom_;
  int bottom_;
};

}  // namespace controls
