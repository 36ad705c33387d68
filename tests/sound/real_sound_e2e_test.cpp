// The card on real audio, end to end: a private PipeWire session, the real card service with one
// card, the real mixer manager driven through its automation channel, and the sound probe playing
// sines into the card's nodes and measuring what comes out. Each control is set where the window's
// own scale says a value, and the audio must show that value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "mixer_session.h"
#include "support/sound_probe.h"

namespace sound {
namespace {

using zelto::test::Measurement;
using zelto::test::ProbeArgs;
using zelto::test::SineRmsDb;
using zelto::test::SoundProbe;
using zelto::test::WaitFor;

constexpr double kToleranceDb = 0.5;
constexpr double kSilentDb = -100;

// A measurement that must have worked before its levels mean anything.
#define ASSERT_MEASURED(m) ASSERT_TRUE((m).ok) << (m).error << "\n" << ServiceStatus() << session->LogTail()

// A −6 dBFS 1 kHz sine into playback 1-2, silence on every input jack, the output jacks recorded.
ProbeArgs PlaybackToOutputs() {
  return ProbeArgs()
      .Play(kPlay12)
      .Tone(0, 1000, -6)
      .Tone(1, 1000, -6)
      .Play(kInputs, kInputJacks)
      .Record(kOutputs, kOutputJacks);
}

// A probe that plays into every input jack (silence on all but the toned ones, so that nothing
// else the card might put on an unlinked jack is heard) and records the card's outputs.
ProbeArgs JacksToOutputs(std::vector<std::pair<int, double>> tones, double levelDb) {
  ProbeArgs args;
  args.Play(kInputs, kInputJacks);
  for (const auto& [jack, hz] : tones) args.Tone(jack, hz, levelDb);
  return args.Record(kOutputs, kOutputJacks);
}

TEST_F(MixerSoundTest, AnOutputFaderAtEachLabelOfItsScaleGivesThatGain) {
  OpenWindow("chkAnalogOutputs", "frmWaveLevel");
  SoundProbe probe(PlaybackToOutputs());
  struct Label {
    const char* text;
    double db;
  } labels[] = {{"0", 0}, {"-5", -5}, {"-10", -10}, {"-20", -20}, {"-30", -30}};
  for (const Label& label : labels) {
    // The pair is linked: the left fader moves the right one with it.
    SetPosition("frmWaveLevel", "scrOut2", ScalePosition("frmWaveLevel", "scrOut2", label.text));
    const Measurement m = probe.Measure();
    ASSERT_MEASURED(m);
    EXPECT_NEAR(m.Level(kOutputs, 0).rmsDb, SineRmsDb(-6 + label.db), kToleranceDb) << "left at " << label.text;
    EXPECT_NEAR(m.Level(kOutputs, 1).rmsDb, SineRmsDb(-6 + label.db), kToleranceDb) << "right at " << label.text;
    EXPECT_LT(m.Level(kOutputs, 2).peakDb, kSilentDb) << "output 3 carries pair 1-2";
  }
  // The bottom end, marked infinity, is silence.
  SetPosition("frmWaveLevel", "scrOut2", 0);
  const Measurement bottom = probe.Measure();
  ASSERT_MEASURED(bottom);
  EXPECT_LT(bottom.Level(kOutputs, 0).peakDb, kSilentDb);
  EXPECT_LT(bottom.Level(kOutputs, 1).peakDb, kSilentDb);
}

TEST_F(MixerSoundTest, MuteSilencesItsOutputAndAnUnlinkedFaderMovesOnlyItsOwn) {
  OpenWindow("chkAnalogOutputs", "frmWaveLevel");
  SoundProbe probe(PlaybackToOutputs());
  Click("frmWaveLevel", "btnMuteOut1");
  Measurement m = probe.Measure();
  ASSERT_MEASURED(m);
  EXPECT_LT(m.Level(kOutputs, 0).peakDb, kSilentDb) << "\"M\" of output 1";
  EXPECT_NEAR(m.Level(kOutputs, 1).rmsDb, SineRmsDb(-6), kToleranceDb) << "output 2 is not muted";

  Click("frmWaveLevel", "btnMuteOut1");
  Click("frmWaveLevel", "chkLink12");
  SetPosition("frmWaveLevel", "scrOut1", ScalePosition("frmWaveLevel", "scrOut1", "-10"));  // the right fader
  m = probe.Measure();
  ASSERT_MEASURED(m);
  EXPECT_NEAR(m.Level(kOutputs, 0).rmsDb, SineRmsDb(-6), kToleranceDb) << "the unlinked left output";
  EXPECT_NEAR(m.Level(kOutputs, 1).rmsDb, SineRmsDb(-16), kToleranceDb);

  Click("frmWaveLevel", "chkLink12");  // linked again: the right fader takes the left one along
  SetPosition("frmWaveLevel", "scrOut1", ScalePosition("frmWaveLevel", "scrOut1", "-20"));
  m = probe.Measure();
  ASSERT_MEASURED(m);
  EXPECT_NEAR(m.Level(kOutputs, 0).rmsDb, SineRmsDb(-26), kToleranceDb);
  EXPECT_NEAR(m.Level(kOutputs, 1).rmsDb, SineRmsDb(-26), kToleranceDb);
}

TEST_F(MixerSoundTest, InputGainReachesTheRecordingDevice) {
  OpenWindow("chkAnalogInputs", "frmAnalogInp");
  SoundProbe probe(ProbeArgs()
                       .Play(kInputs, kInputJacks)
                       .Tone(kLineJack + 0, 1000, -30)
                       .Tone(kLineJack + 1, 1000, -30)
                       .Record(kRec12));
  for (const auto& [text, db] : {std::pair{"0", 0.0}, {"10", 10.0}, {"22.5", 22.5}}) {
    SetPosition("frmAnalogInp", "Slider1", ScalePosition("frmAnalogInp", "Slider1", text));  // linked pair
    const Measurement m = probe.Measure();
    ASSERT_MEASURED(m);
    EXPECT_NEAR(m.Level(kRec12, 0).rmsDb, SineRmsDb(-30 + db), kToleranceDb) << "left at +" << text << " dB";
    EXPECT_NEAR(m.Level(kRec12, 1).rmsDb, SineRmsDb(-30 + db), kToleranceDb) << "right at +" << text << " dB";
  }
}

TEST_F(MixerSoundTest, LineMicAndCdPickTheirJacks) {
  OpenWindow("chkAnalogInputs", "frmAnalogInp");
  // Pair 3-4, the pair with the CD source: every jack it can take carries its own frequency.
  constexpr double kLine3 = 1000, kLine4 = 1500, kMic3 = 2000, kMic4 = 2500, kCdLeft = 3000, kCdRight = 3500;
  SoundProbe probe(ProbeArgs()
                       .Play(kInputs, kInputJacks)
                       .Tone(kLineJack + 2, kLine3, -12)
                       .Tone(kLineJack + 3, kLine4, -12)
                       .Tone(kMicJack + 2, kMic3, -12)
                       .Tone(kMicJack + 3, kMic4, -12)
                       .Tone(kCdLeftJack, kCdLeft, -12)
                       .Tone(kCdRightJack, kCdRight, -12)
                       .Record(kRec34));
  struct Case {
    const char* press;  // pair 3-4's source buttons
    double left, right;
  } cases[] = {
      {"SpeedButton1", kMic3, kLine4},    // left input on Mic, the right stays on Line
      {"SpeedButton3", kMic3, kMic4},     // right input on Mic
      {"SpeedButton17", kCdLeft, kCdRight},  // CD takes both inputs
      {"SpeedButton4", kLine3, kLine4},   // Line from CD: both inputs leave CD for Line
      {"SpeedButton17", kCdLeft, kCdRight},
      {"SpeedButton1", kMic3, kMic4},     // Mic from CD: both inputs on Mic
  };
  for (const Case& c : cases) {
    Click("frmAnalogInp", c.press);
    const Measurement m = probe.Measure();
    ASSERT_MEASURED(m);
    EXPECT_NEAR(m.Level(kRec34, 0).hz, c.left, c.left * 0.01) << "left after " << c.press;
    EXPECT_NEAR(m.Level(kRec34, 1).hz, c.right, c.right * 0.01) << "right after " << c.press;
    EXPECT_GT(m.Level(kRec34, 0).rmsDb, -40) << c.press;
  }
}

class MixerSoundAt44100 : public MixerSoundTest {
 public:
  MixerSoundAt44100() { rate = 44100; }
};

TEST_F(MixerSoundAt44100, TheCardRunsAtTheGraphsRate) {
  OpenWindow("chkAnalogOutputs", "frmWaveLevel");
  SoundProbe probe(ProbeArgs()
                       .Option("--rate", "44100")
                       .Play(kPlay12)
                       .Tone(0, 1000, -6)
                       .Tone(1, 1000, -6)
                       .Record(kOutputs, kOutputJacks));
  SetPosition("frmWaveLevel", "scrOut2", ScalePosition("frmWaveLevel", "scrOut2", "-10"));
  const Measurement m = probe.Measure();
  ASSERT_MEASURED(m);
  EXPECT_NEAR(m.Level(kOutputs, 0).rmsDb, SineRmsDb(-16), kToleranceDb);
  EXPECT_NEAR(m.Level(kOutputs, 0).hz, 1000, 10) << "no rate conversion of its own";
  EXPECT_NE(ServiceStatus().find("44100"), std::string::npos) << ServiceStatus();
}

class MonitorTest : public MixerSoundTest {
 protected:
  void SetUp() override {
    MixerSoundTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Input gain at 0 dB and the monitor level at 0 dB, both where their scales say so.
    OpenWindow("chkAnalogInputs", "frmAnalogInp");
    SetPosition("frmAnalogInp", "Slider1", ScalePosition("frmAnalogInp", "Slider1", "0"));
    OpenWindow("chkAnalogMonitors", "frmMon");
    SetPosition("frmMon", "scrOut2", ScalePosition("frmMon", "scrOut2", "0"));
  }
  // Pair 1-2's buttons in the monitor window.
  static constexpr const char* kOn = "SpeedButton10";
  static constexpr const char* kOnRec = "SpeedButton7";
  static constexpr const char* kMutePlay = "SpeedButton23";
};

TEST_F(MonitorTest, OnAtZeroDecibelsSendsTheInputToThePairsOutputs) {
  SoundProbe probe(JacksToOutputs({{kLineJack + 0, 1000}, {kLineJack + 1, 1500}}, -12));
  Measurement m = probe.Measure();
  ASSERT_MEASURED(m);
  EXPECT_LT(m.Level(kOutputs, 0).peakDb, kSilentDb) << "monitoring starts off";

  Click("frmMon", kOn);
  m = probe.Measure();
  ASSERT_MEASURED(m);
  EXPECT_NEAR(m.Level(kOutputs, 0).rmsDb, SineRmsDb(-12), kToleranceDb);
  EXPECT_NEAR(m.Level(kOutputs, 0).hz, 1000, 10);
  EXPECT_NEAR(m.Level(kOutputs, 1).rmsDb, SineRmsDb(-12), kToleranceDb);
  EXPECT_NEAR(m.Level(kOutputs, 1).hz, 1500, 15);
  for (int other = 2; other < kOutputJacks; ++other) {
    EXPECT_LT(m.Level(kOutputs, other).peakDb, kSilentDb) << "output jack " << other;
  }
}

TEST_F(MonitorTest, OnRecMonitorsOnlyWhileThePairIsRecorded) {
  Click("frmMon", kOnRec);
  SoundProbe probe(JacksToOutputs({{kLineJack + 0, 1000}, {kLineJack + 1, 1000}}, -12));
  Measurement m = probe.Measure();
  ASSERT_MEASURED(m);
  EXPECT_LT(m.Level(kOutputs, 0).peakDb, kSilentDb) << "not recorded: not monitored";

  {
    SoundProbe recorder(ProbeArgs().Record(kRec12));
    ASSERT_MEASURED(recorder.Measure());  // the recording runs
    m = probe.Measure();
    ASSERT_MEASURED(m);
    EXPECT_NEAR(m.Level(kOutputs, 0).rmsDb, SineRmsDb(-12), kToleranceDb) << "recorded: monitored";
    EXPECT_NEAR(m.Level(kOutputs, 1).rmsDb, SineRmsDb(-12), kToleranceDb);
  }
  // The recording has ended; monitoring stops once the card sees it (bounded).
  bool silent = false;
  for (int attempt = 0; attempt < 20 && !silent; ++attempt) {
    m = probe.Measure();
    ASSERT_MEASURED(m);
    silent = m.Level(kOutputs, 0).peakDb < kSilentDb;
  }
  EXPECT_TRUE(silent) << "still monitored after the recording ended: " << m.Level(kOutputs, 0).rmsDb << " dBFS";
}

TEST_F(MonitorTest, MutePlayMutesThePairsPlaybackAndNotItsMonitor) {
  Click("frmMon", kOn);
  {
    SoundProbe playback(PlaybackToOutputs());
    Measurement m = playback.Measure();
    ASSERT_MEASURED(m);
    EXPECT_NEAR(m.Level(kOutputs, 0).rmsDb, SineRmsDb(-6), kToleranceDb) << "playback is heard before the mute";
    Click("frmMon", kMutePlay);
    m = playback.Measure();
    ASSERT_MEASURED(m);
    EXPECT_LT(m.Level(kOutputs, 0).peakDb, kSilentDb) << "\"Mute Play\" mutes the playback";
    EXPECT_LT(m.Level(kOutputs, 1).peakDb, kSilentDb);
  }
  SoundProbe monitor(JacksToOutputs({{kLineJack + 0, 1000}, {kLineJack + 1, 1000}}, -12));
  const Measurement m = monitor.Measure();
  ASSERT_MEASURED(m);
  EXPECT_NEAR(m.Level(kOutputs, 0).rmsDb, SineRmsDb(-12), kToleranceDb) << "the monitor is not muted";
  EXPECT_NEAR(m.Level(kOutputs, 1).rmsDb, SineRmsDb(-12), kToleranceDb);
}

// The lamp that a peak of `db` dBFS lights on an input meter (full scale 32767, 40 lamps): the
// meter's own logarithmic scale, 511 * log10(1 + 25 * level / 32767) / log10(26) steps of 511.
int LampOf(double db) {
  const double level = std::round(32767 * std::pow(10.0, db / 20));
  const double scaled = std::nearbyint(std::log10(level / (32767 / 25.0) + 1) * (511 / std::log10(26.0)));
  return static_cast<int>(std::nearbyint(scaled / 511 * 39));
}

TEST_F(MixerSoundTest, InputMetersLightTheLampOfTheSinesLevel) {
  OpenWindow("chkAnalogInputs", "frmAnalogInp");
  SetPosition("frmAnalogInp", "Slider1", ScalePosition("frmAnalogInp", "Slider1", "0"));
  SoundProbe probe(ProbeArgs().Play(kInputs, kInputJacks).Tone(kLineJack + 0, 1000, -6));
  ASSERT_MEASURED(probe.Measure());  // the sine flows
  const int lamp = LampOf(-6);
  auto highestLit = [&](const char* meter) {
    const QJsonArray lit = Control("frmAnalogInp", meter).value("litLamps").toArray();
    return lit.isEmpty() ? -1 : lit.last().toInt();
  };
  EXPECT_TRUE(WaitFor([&] { return highestLit("Meter1") == lamp; }))
      << "lamp " << highestLit("Meter1") << " is the highest lit, not " << lamp;
  for (int poll = 0; poll < 5; ++poll) {  // and no poll takes it higher
    EXPECT_LE(highestLit("Meter1"), lamp);
  }
  EXPECT_EQ(Control("frmAnalogInp", "Meter1").value("peakIndex").toInt(), lamp);
  // The right input carried the demo programme until the probe linked its jack: the meter holds
  // that peak for its hold time (2 s), then the silent input lights nothing.
  EXPECT_TRUE(WaitFor([&] { return highestLit("Meter2") == -1; }))
      << "the silent right input: lamp " << highestLit("Meter2");
}

}  // namespace
}  // namespace sound
