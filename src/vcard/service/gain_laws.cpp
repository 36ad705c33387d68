#include "vcard/service/gain_laws.h"

#include <algorithm>
#include <cmath>

namespace vcard {
namespace {

float ToGain(double dB) { return static_cast<float>(std::pow(10.0, dB / 20.0)); }

// The output fader's level word: position p gives round(k log10(p + 1)).
const double kOutputK = 65535.0 / std::log10(511.0);
constexpr int kOutputTop = 511;
constexpr int kFaderTop = 32767;

// Fader positions of register values (see the header).
double FaderPosition(std::uint16_t value) { return std::min(value / 2.0, double{kFaderTop}); }
double OutputLevelPosition(std::uint16_t value) {
  if (value == 0xFFFF) return kOutputTop;
  return std::clamp(std::pow(10.0, value / kOutputK) - 1.0, 0.0, double{kOutputTop});
}

}  // namespace

double ScaleDecibels(std::span<const ScaleMark> scale, double position) {
  // The segment that holds the position, or the outermost one on its side.
  std::size_t upper = 1;
  while (upper + 1 < scale.size() && position > scale[upper].position) ++upper;
  const ScaleMark& a = scale[upper - 1];
  const ScaleMark& b = scale[upper];
  if (b.position == a.position) return a.dB;
  return a.dB + (b.dB - a.dB) * (position - a.position) / (b.position - a.position);
}

float InputGain(std::uint16_t value) { return ToGain(ScaleDecibels(kInputGainScale, FaderPosition(value))); }
float MonitorGain(std::uint16_t value) { return ToGain(ScaleDecibels(kMonitorScale, FaderPosition(value))); }
float OutputGain(std::uint16_t value) {
  // Exactly 1 at the top, so a full-level output passes its playback unchanged.
  if (value == 0xFFFF) return 1.0f;
  // The bottom position is the infinity mark; the window sends 0 for it and position 1 is the
  // next value it can send, so anything nearer the bottom than position 1 is the bottom.
  const double position = OutputLevelPosition(value);
  if (position < 0.5) return 0.0f;
  return ToGain(ScaleDecibels(kOutputScale, position));
}

}  // namespace vcard
