#pragma once
// The card's gain laws: each turns a register value (as the driver messages carry it) into the
// linear gain the audio gets. Every law is read off the scale printed beside its fader: a
// register value stands for a fader position, the position for a height on the scale, and the
// gain there is the labels' gain interpolated in dB (a bottom label of infinity is silence,
// approached linearly in amplitude from the label above it).
#include <cstdint>
#include <span>

namespace vcard {

// A label of a fader scale: its top in the window's pixels and the gain it names.
struct ScaleLabel {
  int top;
  double dB;  // kSilence for the infinity mark
};
inline constexpr double kSilence = -1e9;

// The scales as the windows draw them, top label first.
inline constexpr ScaleLabel kInputGainScale[] = {{10, 22.5}, {44, 15}, {66, 10}, {89, 5}, {112, 0}};
inline constexpr ScaleLabel kMonitorScale[] = {{85, 12}, {110, 0}, {131, -10}, {153, -20}, {184, -35}};
inline constexpr ScaleLabel kOutputScale[] = {{10, 0}, {32, -5}, {52, -10}, {75, -20}, {96, -30}, {114, kSilence}};

// The gain on a scale at a fader's relative height (0 bottom, 1 top; clamped), in dB
// (kSilence at an infinity bottom).
double ScaleDecibels(std::span<const ScaleLabel> scale, double height);
// The same as a linear gain (0 for silence).
double ScaleGain(std::span<const ScaleLabel> scale, double height);

// Relative fader heights of register values. Input gain and monitor level registers are twice
// the fader position (0..32767); the output level register is the logarithmic word of the
// output fader (v = round(k log10(p + 1)), k = 65535 / log10(511)), whose two top positions
// (510 and 511) both send 65535, so 65535 is the top of the scale.
double InputGainHeight(std::uint16_t value);
double MonitorLevelHeight(std::uint16_t value);
double OutputLevelHeight(std::uint16_t value);

// The laws: input gain 0 .. +22.5 dB, monitor level -35 .. +12 dB, output level 0 dB .. silence.
float InputGain(std::uint16_t value);
float MonitorGain(std::uint16_t value);
float OutputGain(std::uint16_t value);

}  // namespace vcard
