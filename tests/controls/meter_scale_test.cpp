// The arithmetic of the lamp column and the rounding rule, on the figures the mixer windows use.
#include <gtest/gtest.h>

#include "controls/meter_scale.h"
#include "controls/rounding.h"

namespace {

using namespace controls;

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
  struct Case {
    double value;
    int rounded;
  } cases[] = {
      {0.5, 0},   {1.5, 2},     {2.5, 2},  {3.5, 4},     {-0.5, 0},       {-1.5, -2},      {-2.5, -2},
      {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {16383.5, 16384}, {16384.5, 16384}, {0.0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

TEST(MeterScale, LampCountAndPlaces) {
  struct Case {
    int height, lumiHeight, count, top0, topLast;
  } cases[] = {
      {164, 6, 32, 156, 1},  // a bar graph's defaults
      {163, 5, 40, 156, 0},  // the mixer windows' meters
      {10, 1, 0, 7, 7},      // no room: no lamps instead of a division by zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(meter::LampCount(c.height, c.lumiHeight), c.count) << c.height;
    EXPECT_EQ(meter::LampTop(c.height, c.lumiHeight, 0), c.top0);
    if (c.count > 0) {
      EXPECT_EQ(meter::LampTop(c.height, c.lumiHeight, c.count - 1), c.topLast);
    }
  }
}

TEST(MeterScale, BarTopRoundsTiesToEven) {
  struct Case {
    int level, levelMax, lamps, top;
  } cases[] = {
      {511, 511, 40, 39}, {0, 511, 40, 0},  {109, 511, 40, 8}, {65535, 65535, 32, 31},
      {1, 2, 2, 0},       {1, 2, 4, 2},     {1, 2, 6, 2},      {3, 2, 4, 4},
      {5, 0, 40, 0},  // a scale of 0 reaches nothing
  };
  for (const Case& c : cases) EXPECT_EQ(meter::BarTop(c.level, c.levelMax, c.lamps), c.top) << c.level << "/" << c.levelMax;
}

TEST(MeterScale, LogarithmicInputScale) {
  const double s = meter::ScaleDivisor(32767);
  EXPECT_NEAR(meter::LogScaleFactor(), 361.14, 0.01);
  struct Case {
    int level, mapped;
  } cases[] = {
      {32767, 511},      // full scale reaches the top of the bar's scale
      {32767 / 25, 109}, // a 25th of full scale lights about 109/511
      {0, 0},
      {-7, -7},          // not mapped
      {1, 0},            // the smallest level rounds to nothing
      {65534, 617},      // above full scale: off the bar's scale
  };
  for (const Case& c : cases) EXPECT_EQ(meter::LogLevel(c.level, s), c.mapped) << c.level;
  EXPECT_GT(meter::LogLevel(1, meter::ScaleDivisor(0)), 511);
}

TEST(MeterScale, ColoursCountDownFromTheTop) {
  using meter::LampColor;
  for (int i = 0; i < 40; ++i) {
    const forms::TColor expected = i == 39 ? meter::kLampRed : i >= 27 ? meter::kLampOrange : meter::kLampGreen;
    EXPECT_EQ(LampColor(i, 40, 1, 12), expected) << i;
  }
  for (int i = 0; i < 32; ++i) {
    const forms::TColor expected = i >= 30 ? meter::kLampRed : i >= 20 ? meter::kLampOrange : meter::kLampGreen;
    EXPECT_EQ(LampColor(i, 32, 2, 10), expected) << i;
  }
}

}  // namespace
