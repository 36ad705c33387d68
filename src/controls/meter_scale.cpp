/*
 * Stateless lamp-column arithmetic; the only stored value is the factor K, computed once on first
 * use.
 */
#include "controls/meter_scale.h"

#include <climits>
#include <cmath>

#include "controls/rounding.h"

namespace controls::meter {

int LampCount(int height, int lumiHeight) {
  const int step = lumiHeight - 1;
  return step > 0 ? height / step : 0;
}

// Lamps stack upward lumiHeight - 1 pixels apart: height 100 and lumiHeight 6 put lamp 0 at 92 and
// lamp 1 at 87.
int LampTop(int height, int lumiHeight, int index) { return height - lumiHeight - 2 - index * (lumiHeight - 1); }

int BarTop(int level, int levelMax, int lampCount) {
  if (levelMax <= 0) return 0;
  return RoundHalfEven(static_cast<double>(level) / levelMax * (lampCount - 1));
}

double LogScaleFactor() {
  static const double k = kBarScale / std::log10(26.0);
  return k;
}

double ScaleDivisor(int levelMax) { return levelMax / 25.0; }

int LogLevel(int level, double divisor) {
  if (level <= 0) return level;
  // With LevelMax 32767, S is 1310.68, so level 32767 gives log10(26) * K = 511, the bar's top.
  const double mapped = std::log10(level / divisor + 1) * LogScaleFactor();
  // A full scale of 0 maps every positive level off the bar's scale, where the bar ignores it.
  if (!(mapped < INT_MAX)) return INT_MAX;
  return RoundHalfEven(mapped);
}

forms::TColor LampColor(int index, int count, int red, int orange) {
  // With count 20, 2 red and 10 orange, indexes 19 and 18 are red and 17 down to 8 orange.
  const int fromTop = count - 1 - index;
  if (fromTop < red) return kLampRed;
  if (fromTop < red + orange) return kLampOrange;
  return kLampGreen;
}

}  // namespace controls::meter
