#pragma once
// The card's gain laws: each turns a register value (as the driver messages carry it) into the
// linear gain the audio gets. Every law is read off the scale printed beside its fader, the way
// the eye reads it: a register value stands for a fader position, each label marks the position
// whose knob centre stands level with the label's centre, and between two marks the gain moves
// in dB along a straight line (beyond the outermost marks, along the nearest two marks' line).
// The output scale's bottom mark is infinity: its bottom position is silence.
#include <cstdint>
#include <span>

namespace vcard {

// A label of a fader scale: the fader position it marks and the gain it names.
struct ScaleMark {
  int position;
  double dB;
};

// The scales as the windows print them, lowest position first. A mark's position is
// round(Max * (knob bottom - (label top + 5.5)) / 100), held to 0..Max: the label's centre level
// with the knob's, the knob centre at Min being 118 pixels down the fader column in the output and
// input windows and 193 in the monitor window; Max is 32767 for input and monitor faders and 511
// for output faders. The "0" of the input scale and the "0 dB" top of the output scale stand at
// their ends.
inline constexpr ScaleMark kInputGainScale[] = {{0, 0}, {7700, 5}, {15237, 10}, {22445, 15}, {32767, 22.5}};
inline constexpr ScaleMark kMonitorScale[] = {{1147, -35}, {11305, -20}, {18513, -10}, {25394, 0}, {32767, 12}};
inline constexpr ScaleMark kOutputScale[] = {{84, -30}, {192, -20}, {309, -10}, {411, -5}, {511, 0}};

// The gain in dB at a fader position on a scale (at least two marks).
double ScaleDecibels(std::span<const ScaleMark> scale, double position);

// The laws, from register values. Input gain and monitor level registers are twice the fader
// position (0..32767); the output level register is the logarithmic word of the output fader
// (v = round(k log10(p + 1)), k = 65535 / log10(511)), whose two top positions (510 and 511) both
// send 65535, so 65535 is the top of the scale.
// Input gain 0 .. +22.5 dB, monitor level -35 .. +12 dB (a little below -35 at the very
// bottom, as the scale's slope goes on), output level 0 dB .. silence.
float InputGain(std::uint16_t value);
float MonitorGain(std::uint16_t value);
float OutputGain(std::uint16_t value);

}  // namespace vcard
