#pragma once
// The scales between a fader of the analog input or the input monitor window (positions 0 to
// 32767) and the card's 16-bit input gain or monitor level. Both send twice the position; they
// differ in reading: the gain rounds half a step to the even neighbour, the monitor level drops it.
#include <cstdint>

namespace mixer {

constexpr int kFaderMax = 32767;

// 2 * position: 0 to 65534.
std::uint16_t PositionToCardValue(int position);

// value / 2 rounded, ties to even (3 -> 2, 5 -> 2, 7 -> 4). The card's full scale 65535 would give
// 32768, one above the fader's range: it shows the fader at its top instead of refusing the value,
// which would stop the window from opening.
int GainToPosition(std::uint16_t value);

// value / 2 with the fraction dropped (7 -> 3, 65535 -> 32767).
int MonitorLevelToPosition(std::uint16_t value);

}  // namespace mixer
