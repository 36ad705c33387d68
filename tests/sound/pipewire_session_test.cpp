// The private PipeWire session and the sound probe, on their own: a sine played into a null sink
// comes back from its monitor at the level, frequency and channel it was played on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/pipewire_session.h"
#include "support/signal_stats.h"
#include "support/sound_probe.h"

namespace sound {
namespace {

using zelto::test::ChannelStats;
using zelto::test::Measurement;
using zelto::test::ProbeArgs;
using zelto::test::SineGenerator;
using zelto::test::SineRmsDb;
using zelto::test::SoundProbe;

TEST(SignalStats, ASineMeasuresItsLevelPeakAndFrequency) {
  // Frequencies from 100 Hz to 12 kHz and levels from 0 to -40 dBFS, each measured over one second
  // of samples at 48000 Hz.
  struct Case {
    double hz;
    double db;
  } cases[] = {{1000, -6}, {997, -20}, {100, 0}, {12000, -40}};
  for (const Case& c : cases) {
    SineGenerator sine(c.hz, c.db, 48000);
    ChannelStats stats;
    for (int i = 0; i < 48000; ++i) stats.Add(sine.Next());
    // RMS is compared with the RMS that SineRmsDb gives for the peak level, and the peak with the
    // level itself; frequency may be off by 0.2 %, for example 2 Hz at 1000 Hz.
    EXPECT_NEAR(stats.RmsDb(), SineRmsDb(c.db), 0.01) << c.hz << " Hz";
    EXPECT_NEAR(stats.PeakDb(), c.db, 0.05) << c.hz << " Hz";
    EXPECT_NEAR(stats.Frequency(), c.hz, c.hz * 0.002) << c.hz << " Hz";
    EXPECT_EQ(stats.Dropouts(), 0);
  }
}

TEST(SignalStats, ALostCycleMovesNeitherLevelNorFrequencyButIsCounted) {
  SineGenerator sine(1000, -6, 48000);
  ChannelStats stats;
  for (int i = 0; i < 24000; ++i) {
    const float sample = sine.Next();
    // Frames 4800 to 5823 are zeroed: 1024 frames, about 21 ms at 48 kHz, out of 24000.
    stats.Add(i >= 4800 && i < 5824 ? 0.0f : sample);  // a cycle of 1024 frames lost
  }
  EXPECT_NEAR(stats.RmsDb(), SineRmsDb(-6), 0.01);
  EXPECT_NEAR(stats.Frequency(), 1000, 2);
  // The lost cycle may count as one or two dropouts, but it must not move the level or the
  // frequency beyond their tolerances.
  EXPECT_GE(stats.Dropouts(), 1);
  EXPECT_LE(stats.Dropouts(), 2);
}

TEST(SignalStats, SilenceAndNoiseBelowTheDeadBandHaveNoFrequency) {
  ChannelStats silence;
  for (int i = 0; i < 4800; ++i) silence.Add(0.0f);
  EXPECT_EQ(silence.RmsDb(), zelto::test::kSilenceDb);
  EXPECT_EQ(silence.PeakDb(), zelto::test::kSilenceDb);
  EXPECT_EQ(silence.Frequency(), 0.0);
  ChannelStats whisper;
  // An alternating square of plus and minus 1e-6: its RMS is 1e-6, which is -120 dB, yet its
  // crossings must give no frequency.
  for (int i = 0; i < 4800; ++i) whisper.Add(i % 2 ? 1e-6f : -1e-6f);
  EXPECT_EQ(whisper.Frequency(), 0.0);
  EXPECT_NEAR(whisper.RmsDb(), -120.0, 0.01);
}

// The jump count of a recorded sine: none on the sine itself, one per break, whatever broke it.
TEST(SignalStats, EachBreakInASineIsOneJump) {
  enum Break { kNone, kGap, kSkip, kRepeat, kNaN, kNoise };
  // A gap counts twice, at its start and at its end; each of the other breaks counts once.
  struct Case {
    const char* name;
    Break what;
    int jumps;
  } cases[] = {{"the sine alone", kNone, 0}, {"a cycle of silence", kGap, 2},   {"33 frames skipped", kSkip, 1},
               {"33 frames again", kRepeat, 1}, {"a NaN", kNaN, 1},            {"a noise burst", kNoise, 1}};
  for (const Case& c : cases) {
    for (const double hz : {100.0, 1000.0, 12000.0}) {
      SineGenerator sine(hz, -20, 48000);
      ChannelStats stats;
      stats.ExpectSine(hz);
      std::vector<float> samples;
      for (int i = 0; i < 9600; ++i) samples.push_back(sine.Next());
      // Each break sits at sample 4000 of a 9600-sample sine, well clear of both ends.
      switch (c.what) {
        case kNone: break;
        // 256 frames, 5.3 ms: about half a cycle at 100 Hz and 64 cycles at 12 kHz.
        case kGap: std::fill(samples.begin() + 4000, samples.begin() + 4256, 0.0f); break;
        // 33 frames cut out move the sine ahead in phase; 33 is not a whole number of cycles at
        // any of the three frequencies.
        case kSkip: samples.erase(samples.begin() + 4000, samples.begin() + 4033); break;
        case kRepeat: {
          // The 33 frames before 4000 are copied in again at 4000, so the sine steps back 33
          // frames.
          const std::vector<float> again(samples.begin() + 3967, samples.begin() + 4000);
          samples.insert(samples.begin() + 4000, again.begin(), again.end());
          break;
        }
        case kNaN: samples[4000] = std::nanf(""); break;
        case kNoise:
          // Five frames of plus and minus 0.05 break into a sine whose peak is 0.1 at -20 dBFS.
          for (int i = 4000; i < 4005; ++i) samples[i] = (i % 2 ? 0.05f : -0.05f);
          break;
      }
      for (const float sample : samples) stats.Add(sample);
      EXPECT_EQ(stats.Jumps(), c.jumps) << c.name << " at " << hz << " Hz";
    }
  }
}

class PipeWireSessionTest : public zelto::test::PipeWireTest {};

TEST_F(PipeWireSessionTest, ASinePlayedIntoANullSinkComesBackFromItsMonitor) {
  ASSERT_TRUE(session->AddNullSink("zelto_test_stereo"));
  SoundProbe probe(ProbeArgs()
                       .Play("zelto_test_stereo")
                       .Tone(0, 1000, -6)
                       .Record("zelto_test_stereo")
                       .Monitor());
  for (int round = 0; round < 2; ++round) {  // the probe measures again and again
    const Measurement m = probe.Measure();
    ASSERT_TRUE(m.ok) << m.error << "\n" << session->LogTail();
    EXPECT_NEAR(m.Level("zelto_test_stereo", 0).rmsDb, SineRmsDb(-6), 0.1);
    EXPECT_NEAR(m.Level("zelto_test_stereo", 0).peakDb, -6, 0.1);
    EXPECT_NEAR(m.Level("zelto_test_stereo", 0).hz, 1000, 2);
    // Only channel 0 carries a tone, so channel 1 must read as silence.
    EXPECT_LT(m.Level("zelto_test_stereo", 1).rmsDb, -100);
  }
}

TEST_F(PipeWireSessionTest, EachMeasurementIsOfWhatPlaysAfterItsRequest) {
  // The sink's monitor follows its volume: each change must show in the very next measurement.
  ASSERT_TRUE(session->AddNullSink("zelto_test_volume", 2, true));
  SoundProbe probe(ProbeArgs().Play("zelto_test_volume").Tone(0, 1000, -6).Record("zelto_test_volume").Monitor());
  for (const double volume : {1.0, 0.5, 1.0, 0.5}) {
    ASSERT_TRUE(session->SetVolume("zelto_test_volume", 2, volume));
    const Measurement m = probe.Measure();
    ASSERT_TRUE(m.ok) << m.error;
    // Volume scales amplitude, so 0.5 lowers the level by 20 * log10(0.5), about 6.02 dB.
    EXPECT_NEAR(m.Level("zelto_test_volume", 0).rmsDb, SineRmsDb(-6) + 20 * std::log10(volume), 0.1)
        << "at volume " << volume;
  }
}

TEST_F(PipeWireSessionTest, ManyChannelsKeepTheirPlacesEndToEnd) {
  // Channels 0, 9 and 19 each carry their own frequency and level, so a shifted or swapped channel
  // shows as a wrong frequency or level; every other channel must be silent.
  ASSERT_TRUE(session->AddNullSink("zelto_test_jacks", 20));
  SoundProbe probe(ProbeArgs()
                       .Play("zelto_test_jacks", 20)
                       .Tone(0, 1000, -6)
                       .Tone(9, 2000, -20)
                       .Tone(19, 500, -30)
                       .Record("zelto_test_jacks", 20)
                       .Monitor());
  const Measurement m = probe.Measure();
  ASSERT_TRUE(m.ok) << m.error << "\n" << session->LogTail();
  for (int c = 0; c < 20; ++c) {
    const double rms = m.Level("zelto_test_jacks", c).rmsDb;
    switch (c) {
      // Frequency tolerances are 0.2 % of each tone: 2 Hz at 1000, 4 at 2000, 1 at 500.
      case 0: EXPECT_NEAR(rms, SineRmsDb(-6), 0.1); EXPECT_NEAR(m.Level("zelto_test_jacks", c).hz, 1000, 2); break;
      case 9: EXPECT_NEAR(rms, SineRmsDb(-20), 0.1); EXPECT_NEAR(m.Level("zelto_test_jacks", c).hz, 2000, 4); break;
      case 19: EXPECT_NEAR(rms, SineRmsDb(-30), 0.1); EXPECT_NEAR(m.Level("zelto_test_jacks", c).hz, 500, 1); break;
      default: EXPECT_LT(rms, -100) << "channel " << c;
    }
  }
}

class PipeWireSessionAt44100 : public zelto::test::PipeWireTest {
 public:
  // The constructor runs before SetUp, so the session starts at 44100 Hz.
  PipeWireSessionAt44100() { rate = 44100; }
};

TEST_F(PipeWireSessionAt44100, TheGraphRunsAtTheRateAsked) {
  std::string settings;
  // Reads clock.rate from the settings metadata; the test passes if 44100 appears anywhere in that
  // output.
  session->RunTool({"pw-metadata", "-n", "settings", "0", "clock.rate"}, &settings);
  EXPECT_NE(settings.find("44100"), std::string::npos) << settings;
  SoundProbe probe(ProbeArgs()
                       .Option("--rate", "44100")
                       .Play("zelto_test_ready")
                       .Tone(1, 1000, -20)
                       .Record("zelto_test_ready")
                       .Monitor());
  const Measurement m = probe.Measure();
  ASSERT_TRUE(m.ok) << m.error;
  EXPECT_NEAR(m.Level("zelto_test_ready", 1).rmsDb, SineRmsDb(-20), 0.1);
  EXPECT_NEAR(m.Level("zelto_test_ready", 1).hz, 1000, 2);
}

TEST_F(PipeWireSessionTest, AStreamToANodeThatDoesNotExistFailsInsteadOfFallingBack) {
  // The session's own null sink is the default sink: a stream without its target must not land there.
  SoundProbe probe(ProbeArgs().Play("zelto_no_such_node").Tone(0, 1000, -6).Option("--timeout-ms", "1500"));
  const Measurement m = probe.Measure();
  EXPECT_FALSE(m.ok);
  EXPECT_NE(m.error.find("timed out"), std::string::npos) << m.error;
}

}  // namespace
}  // namespace sound
