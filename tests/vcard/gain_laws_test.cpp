// The gain laws against the scales the windows print beside their faders: at a label's mark a
// fader gives the label's gain, between marks the gain moves in dB, an infinity bottom is silence,
// and the register values the windows send reach the ends exactly.
#include <gtest/gtest.h>

#include <cmath>

#include "vcard/service/gain_laws.h"

namespace vcard::test {
namespace {

double Decibels(float gain) { return 20.0 * std::log10(gain); }

// The register value a window sends for a fader position.
std::uint16_t InputOrMonitorValue(int position) { return static_cast<std::uint16_t>(2 * position); }
std::uint16_t OutputValue(int position) {
  const double k = 65535.0 / std::log10(511.0);
  return static_cast<std::uint16_t>(std::min(65535L, std::lround(k * std::log10(position + 1.0))));
}

struct ScaleCase {
  const char* scale;
  std::span<const ScaleMark> marks;
};

TEST(GainLaws, EveryMarkReadsItsGainAtItsPositionAndTheGainMovesInDecibelsBetween) {
  const ScaleCase cases[] = {{"input", kInputGainScale}, {"monitor", kMonitorScale}, {"output", kOutputScale}};
  for (const ScaleCase& c : cases) {
    for (std::size_t i = 0; i < c.marks.size(); ++i) {
      const ScaleMark& mark = c.marks[i];
      SCOPED_TRACE(std::string(c.scale) + " mark " + std::to_string(mark.dB));
      EXPECT_NEAR(ScaleDecibels(c.marks, mark.position), mark.dB, 1e-9);
      if (i + 1 < c.marks.size()) {
        const ScaleMark& next = c.marks[i + 1];
        EXPECT_NEAR(ScaleDecibels(c.marks, (mark.position + next.position) / 2.0), (mark.dB + next.dB) / 2, 1e-9);
      }
    }
  }
}

// What the window sends at a fader position and the gain each law gives for it: the gain the
// window's scale shows there (the same reading the window gives assistive technology).
struct PositionCase {
  const char* what;
  float (*law)(std::uint16_t);
  std::uint16_t value;
  double dB;
  double tolerance;
};

TEST(GainLaws, WindowValuesGiveTheScalesGains) {
  const PositionCase cases[] = {
      {"input bottom", InputGain, InputOrMonitorValue(0), 0.0, 1e-6},
      {"input top", InputGain, InputOrMonitorValue(32767), 22.5, 1e-6},
      {"input 65535", InputGain, 65535, 22.5, 1e-6},
      {"input +15", InputGain, InputOrMonitorValue(22445), 15.0, 1e-4},
      {"input +10", InputGain, InputOrMonitorValue(15237), 10.0, 1e-4},
      {"input +5", InputGain, InputOrMonitorValue(7700), 5.0, 1e-4},
      {"input between +5 and +10", InputGain, InputOrMonitorValue(11468), 7.5, 1e-3},
      {"monitor top", MonitorGain, InputOrMonitorValue(32767), 12.0, 1e-4},
      {"monitor 0", MonitorGain, InputOrMonitorValue(25394), 0.0, 1e-4},
      {"monitor -10", MonitorGain, InputOrMonitorValue(18513), -10.0, 1e-4},
      {"monitor -20", MonitorGain, InputOrMonitorValue(11305), -20.0, 1e-4},
      {"monitor -35", MonitorGain, InputOrMonitorValue(1147), -35.0, 1e-4},
      // Below the lowest label the scale's slope goes on.
      {"monitor bottom", MonitorGain, InputOrMonitorValue(0), -35.0 - 15.0 * 1147 / (11305 - 1147), 1e-4},
      {"output top", OutputGain, OutputValue(511), 0.0, 0.0},
      {"output 510", OutputGain, OutputValue(510), 0.0, 0.0},  // the window sends 65535 for both
      {"output -5", OutputGain, OutputValue(411), -5.0, 0.01},
      {"output -10", OutputGain, OutputValue(309), -10.0, 0.01},
      {"output -20", OutputGain, OutputValue(192), -20.0, 0.01},
      {"output -30", OutputGain, OutputValue(84), -30.0, 0.01},
      {"output 1", OutputGain, OutputValue(1), -30.0 - 10.0 * 83 / 108, 0.01},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(Decibels(c.law(c.value)), c.dB, c.tolerance);
  }
}

TEST(GainLaws, OutputIsSilentAtTheInfinityMarkAndUnityAtTheTop) {
  EXPECT_EQ(OutputGain(0), 0.0f);
  EXPECT_EQ(OutputGain(0xFFFF), 1.0f);  // full level passes playback unchanged
  EXPECT_GT(OutputGain(OutputValue(1)), 0.0f);
}

TEST(GainLaws, EveryLawRisesWithItsRegister) {
  for (auto law : {InputGain, MonitorGain, OutputGain}) {
    float last = law(0);
    for (int value = 1; value <= 0xFFFF; value += 7) {
      const float gain = law(static_cast<std::uint16_t>(value));
      ASSERT_GE(gain, last) << value;
      last = gain;
    }
  }
}

}  // namespace
}  // namespace vcard::test
