#pragma once
// Levels in decibels as a person reads them aloud: "−10 dB", "+3.5 dB", "0 dB", "−∞ dB" (with the
// minus sign, not a hyphen, so that a screen reader says "minus").
#include <string>

namespace controls {

// `decimals` digits after the point at most; a trailing ".0" is dropped. Minus infinity (and any
// NaN) reads "−∞ dB".
std::string DbText(double db, int decimals);

}  // namespace controls
