/*
 * Formats a dB value rounded to `decimals` places. Trailing zeros and a bare point are dropped,
 * negatives get a real minus sign, positives a plus, and NaN or −∞ show as minus infinity.
 */
#include "controls/db_text.h"

#include <cmath>
#include <cstdio>

namespace controls {

std::string DbText(double db, int decimals) {
  if (std::isnan(db) || db == -INFINITY) return "\u2212\u221E dB";
  const double scale = std::pow(10.0, decimals);
  double rounded = std::round(db * scale) / scale;
  // For example, −0.004 with 2 decimals rounds to −0, which would otherwise print as "−0 dB".
  if (rounded == 0) rounded = 0;  // no "-0"
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.*f", decimals, std::fabs(rounded));
  std::string text = digits;
  // Strips zeros only after a point, so 10 with 0 decimals stays "10"; 3.50 with 2 decimals
  // becomes "+3.5 dB".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (rounded < 0) return "\u2212" + text + " dB";
  if (rounded > 0) return "+" + text + " dB";
  return text + " dB";
}

}  // namespace controls
