/*
 * Converts the input windows' fader positions to card values by doubling, and card values back by
 * halving, with gain and monitor level rounding differently.
 */
#include "mixer/input_scales.h"

#include <algorithm>

#include "controls/rounding.h"

namespace mixer {

std::uint16_t PositionToCardValue(int position) { return static_cast<std::uint16_t>(2 * position); }

// 65535 / 2 = 32767.5 rounds to the even 32768, which std::min brings back to 32767.
int GainToPosition(std::uint16_t value) { return std::min(controls::RoundHalfEven(value / 2.0), kFaderMax); }

int MonitorLevelToPosition(std::uint16_t value) { return value / 2; }

}  // namespace mixer
