/*
 * Rounds through floor, so ties go to even.
 */
#include "controls/rounding.h"

#include <cmath>

namespace controls {

int RoundHalfEven(double value) {
  double whole = std::floor(value);
  const double fraction = value - whole;
  // A tie steps up only from an odd floor: 2.5 stays 2.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<int>(whole);
}

}  // namespace controls
