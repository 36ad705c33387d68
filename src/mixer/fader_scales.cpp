#include "mixer/fader_scales.h"

namespace mixer {

namespace {
// Label tops (in the fader column's coordinates) and the knob's centre at Min: 118 in the output
// and input windows (track top 12 + height 112 - 6), 193 in the monitor window (the fader panel
// stands 75 lower). A mark's position is round(Max * (bottom - (top + 5.5)) / 100), held to the
// range; the marks at an end of the scale stand for that end.
constexpr controls::TScaleMark kOutput[] = {{84, -30}, {192, -20}, {309, -10}, {411, -5}, {511, 0}};
constexpr controls::TScaleMark kGain[] = {{0, 0}, {7700, 5}, {15237, 10}, {22445, 15}, {32767, 22.5}};
constexpr controls::TScaleMark kMonitor[] = {{1147, -35}, {11305, -20}, {18513, -10}, {25394, 0}, {32767, 12}};
}  // namespace

const controls::TFaderScale& OutputLevelScale() {
  static const controls::TFaderScale scale(kOutput, true, 0);
  return scale;
}

const controls::TFaderScale& InputGainScale() {
  static const controls::TFaderScale scale(kGain, false);
  return scale;
}

const controls::TFaderScale& MonitorLevelScale() {
  static const controls::TFaderScale scale(kMonitor, false);
  return scale;
}

}  // namespace mixer
