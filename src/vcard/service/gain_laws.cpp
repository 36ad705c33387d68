#include "vcard/service/gain_laws.h"

#include <algorithm>
#include <cmath>

namespace vcard {
namespace {

double ToGain(double dB) { return dB <= kSilence ? 0.0 : std::pow(10.0, dB / 20.0); }

// The output fader's level word: position p gives round(k log10(p + 1)).
const double kOutputK = 65535.0 / std::log10(511.0);
constexpr double kOutputTopPosition = 510.0;

}  // namespace

double ScaleDecibels(std::span<const ScaleLabel> scale, double height) {
  return scale.empty() ? kSilence : 20.0 * std::log10(std::max(ScaleGain(scale, height), 1e-50));
}

double ScaleGain(std::span<const ScaleLabel> scale, double height) {
  if (scale.empty()) return 0.0;
  const double top = scale.front().top;
  const double bottom = scale.back().top;
  // Height of a label: 1 for the top label, 0 for the bottom one.
  auto heightOf = [&](const ScaleLabel& label) { return (bottom - label.top) / (bottom - top); };
  height = std::clamp(height, 0.0, 1.0);
  for (std::size_t i = 1; i < scale.size(); ++i) {
    const ScaleLabel& upper = scale[i - 1];
    const ScaleLabel& lower = scale[i];
    const double high = heightOf(upper);
    const double low = heightOf(lower);
    if (height < low && i + 1 < scale.size()) continue;
    const double t = high > low ? (height - low) / (high - low) : 1.0;
    if (lower.dB <= kSilence) return t * ToGain(upper.dB);  // fading out to the infinity mark
    return ToGain(lower.dB + t * (upper.dB - lower.dB));
  }
  return ToGain(scale.front().dB);
}

double InputGainHeight(std::uint16_t value) { return std::min(1.0, value / 65534.0); }
double MonitorLevelHeight(std::uint16_t value) { return std::min(1.0, value / 65534.0); }
double OutputLevelHeight(std::uint16_t value) {
  const double position = std::pow(10.0, value / kOutputK) - 1.0;
  return std::clamp(position / kOutputTopPosition, 0.0, 1.0);
}

float InputGain(std::uint16_t value) {
  return static_cast<float>(ScaleGain(kInputGainScale, InputGainHeight(value)));
}
float MonitorGain(std::uint16_t value) {
  return static_cast<float>(ScaleGain(kMonitorScale, MonitorLevelHeight(value)));
}
float OutputGain(std::uint16_t value) {
  // Exactly 1 at the top, so a full-level output passes its playback unchanged.
  if (value == 0xFFFF) return 1.0f;
  return static_cast<float>(ScaleGain(kOutputScale, OutputLevelHeight(value)));
}

}  // namespace vcard
