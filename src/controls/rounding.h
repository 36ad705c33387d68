#pragma once
// The one rounding rule of the control kit: a real value goes to the nearest integer and a tie to
// the even neighbour, as the original runtime library's Round does (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// It does not depend on the floating-point rounding mode in force.

namespace controls {

int RoundHalfEven(double value);

}  // namespace controls
