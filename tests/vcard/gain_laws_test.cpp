// The gain laws against the scales the windows print beside their faders: at a label's height a
// fader gives the label's gain, between labels the gain moves in dB, an infinity bottom is
// silence, and the register values the windows send reach the ends exactly.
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

struct LabelCase {
  const char* scale;
  std::span<const ScaleLabel> labels;
};

TEST(GainLaws, EveryLabelReadsItsGainAtItsHeight) {
  const LabelCase cases[] = {{"input", kInputGainScale}, {"monitor", kMonitorScale}, {"output", kOutputScale}};
  for (const LabelCase& c : cases) {
    const double top = c.labels.front().top;
    const double bottom = c.labels.back().top;
    for (const ScaleLabel& label : c.labels) {
      const double height = (bottom - label.top) / (bottom - top);
      SCOPED_TRACE(std::string(c.scale) + " label " + std::to_string(label.dB));
      if (label.dB <= kSilence) {
        EXPECT_EQ(ScaleGain(c.labels, height), 0.0);
      } else {
        EXPECT_NEAR(ScaleDecibels(c.labels, height), label.dB, 1e-9);
      }
    }
  }
}

// Fader positions at the labels (the nearest position to the label's height) and the gain each
// law gives for what the window sends there.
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
      {"input +15", InputGain, InputOrMonitorValue(21845), 15.0, 0.01},
      {"input +10", InputGain, InputOrMonitorValue(14777), 10.0, 0.01},
      {"input +5", InputGain, InputOrMonitorValue(7389), 5.0, 0.01},
      {"monitor bottom", MonitorGain, InputOrMonitorValue(0), -35.0, 1e-6},
      {"monitor top", MonitorGain, InputOrMonitorValue(32767), 12.0, 1e-6},
      {"monitor 0", MonitorGain, InputOrMonitorValue(24493), 0.0, 0.01},
      {"monitor -10", MonitorGain, InputOrMonitorValue(17542), -10.0, 0.01},
      {"monitor -20", MonitorGain, InputOrMonitorValue(10260), -20.0, 0.01},
      {"output top", OutputGain, OutputValue(511), 0.0, 0.0},
      {"output 510", OutputGain, OutputValue(510), 0.0, 0.0},
      {"output -5", OutputGain, OutputValue(402), -5.0, 0.05},
      {"output -10", OutputGain, OutputValue(304), -10.0, 0.05},
      {"output -20", OutputGain, OutputValue(191), -20.0, 0.1},
      {"output -30", OutputGain, OutputValue(88), -30.0, 0.1},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(Decibels(c.law(c.value)), c.dB, c.tolerance);
  }
}

TEST(GainLaws, OutputFadesToSilenceAtTheInfinityMark) {
  EXPECT_EQ(OutputGain(0), 0.0f);
  EXPECT_EQ(OutputGain(0xFFFF), 1.0f);  // full level passes playback unchanged
  // Below the -30 label the gain falls in a straight line to nothing.
  const float at30 = OutputGain(OutputValue(88));
  EXPECT_NEAR(OutputGain(OutputValue(44)), at30 * 44.0 / 88.0, 0.01 * at30);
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
