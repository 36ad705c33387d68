// One card's processing on plain buffers: what each recording pair and output jack carries for
// the card's sources, gains, mutes and monitor modes, how gain changes glide, and the peaks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "card_dsp_rig.h"
#include "vcard/service/card_dsp.h"
#include "vcard/service/gain_laws.h"

namespace vcard::test {
namespace {

constexpr std::uint32_t kFrames = 256;
constexpr std::uint32_t kAllJacks = (1u << kInputJacks) - 1;

// Every input carries its own constant, so that an output tells which input it came from.
float JackValue(int jack) { return RigJackValue(jack); }
float PlayValue(int channel) { return RigPlayValue(channel); }

class CardDspTest : public ::testing::Test {
 protected:
  CardDspTest() : rig(kFrames), card(DefaultCard(0)) {
    card.inputGain.fill(0);  // 0 dB
  }
  // Applies the card's state and runs two cycles, so that every gain has reached its target.
  void Settle() {
    dsp->Store(MixOf(card));
    dsp->Process(buffers, kFrames, 48000);
    dsp->Process(buffers, kFrames, 48000);
  }
  float Record(int channel) const { return record[channel][kFrames - 1]; }
  float Output(int channel) const { return outputs[channel][kFrames - 1]; }

  DspRig rig;
  std::unique_ptr<CardDsp>& dsp = rig.dsp;
  CardBuffers& buffers = rig.buffers;
  std::array<std::vector<float>, kInputJacks>& jacks = rig.jacks;
  std::array<std::vector<float>, kDeviceChannels>&play = rig.play, &record = rig.record, &outputs = rig.outputs;
  CardState card;
};

TEST_F(CardDspTest, RecordingPairsCarryTheSelectedSourceTimesItsGain) {
  card.pairState[0] = {kSourceMic, 0, kSourceLine, kMonitorOff};
  card.pairState[kCdPair] = {kSourceCd, 0, kSourceCd, kMonitorOff};
  card.pairState[2] = {kSourceLine, 0, kSourceMic, kMonitorOff};
  card.inputGain[5] = 65534;  // +22.5 dB
  Settle();
  EXPECT_FLOAT_EQ(Record(0), JackValue(kJackMic + 0));
  EXPECT_FLOAT_EQ(Record(1), JackValue(kJackLine + 1));
  EXPECT_FLOAT_EQ(Record(2), JackValue(kJackCd));
  EXPECT_FLOAT_EQ(Record(3), JackValue(kJackCd + 1));
  EXPECT_FLOAT_EQ(Record(4), JackValue(kJackLine + 4));
  EXPECT_NEAR(Record(5), JackValue(kJackMic + 5) * InputGain(65534), 1e-6);
  EXPECT_FLOAT_EQ(Record(8), JackValue(kJackSpdif));  // S/PDIF in as it comes
  EXPECT_FLOAT_EQ(Record(9), JackValue(kJackSpdif + 1));
}

TEST_F(CardDspTest, OutputsCarryPlaybackTimesLevelAndMutes) {
  card.outputVolume[2] = 0x8000;
  card.outputMute[3] = 0xFFFF;
  card.pairState[2][kPlayMute] = 1;
  card.outputVolume[9] = 0;
  Settle();
  EXPECT_FLOAT_EQ(Output(0), PlayValue(0));  // full level passes playback unchanged
  EXPECT_NEAR(Output(2), PlayValue(2) * OutputGain(0x8000), 1e-7);
  EXPECT_EQ(Output(3), 0.0f);
  EXPECT_EQ(Output(4), 0.0f);  // pair 5-6 play-muted
  EXPECT_EQ(Output(5), 0.0f);
  EXPECT_FLOAT_EQ(Output(8), PlayValue(8));  // S/PDIF out: its playback
  EXPECT_EQ(Output(9), 0.0f);
}

TEST_F(CardDspTest, MonitorModesMixTheInputIntoItsPairsOutputs) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    std::uint16_t punch;
    bool recording;
    bool playback;
    bool input;
  };
  const Case cases[] = {
      {"off", kMonitorOff, 0xFFFF, false, true, false},
      {"off while recording", kMonitorOff, 0xFFFF, true, true, false},
      {"On", kMonitorOn, 0, false, true, true},
      {"On while recording", kMonitorOn, 0, true, true, true},
      {"OnRec not recording", kMonitorOnRec, 0xFFFF, false, true, false},
      {"OnRec recording", kMonitorOnRec, 0xFFFF, true, true, true},
      {"OnPunch not recording", kMonitorOn, 0xFFFF, false, true, false},
      {"OnPunch recording: the input replaces playback", kMonitorOn, 0xFFFF, true, false, true},
  };
  card.monitorLevel[2] = card.monitorLevel[3] = 48986;  // 0 dB
  card.outputVolume[2] = 0x8000;
  const float level = OutputGain(0x8000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    card.pairState[1] = {kSourceLine, 0, kSourceLine, c.mode};
    card.punch[1] = {c.punch, c.punch};
    dsp->SetRecording(c.recording ? 1u << 1 : 0u);
    Settle();
    const float monitor = MonitorGain(48986);
    EXPECT_NEAR(Output(2), level * ((c.playback ? PlayValue(2) : 0) + (c.input ? monitor * JackValue(2) : 0)), 1e-6);
    EXPECT_NEAR(Output(3), (c.playback ? PlayValue(3) : 0) + (c.input ? monitor * JackValue(3) : 0), 1e-6);
    EXPECT_FLOAT_EQ(Output(0), PlayValue(0));  // other pairs are left alone
  }
}

TEST_F(CardDspTest, PlayMuteSilencesPlaybackNotTheMonitor) {
  card.pairState[0] = {kSourceLine, 1, kSourceLine, kMonitorOn};
  card.punch[0] = {0, 0};
  card.monitorLevel[0] = 65534;
  Settle();
  EXPECT_NEAR(Output(0), MonitorGain(65534) * JackValue(0), 1e-6);
}

// A cycle of kFrames at 48 kHz is as long as a glide there: the gains reach their targets at its end.
TEST_F(CardDspTest, GainChangesGlideInAStraightLine) {
  Settle();
  card.outputVolume[0] = 0;
  card.inputGain[1] = 65534;
  dsp->Store(MixOf(card));
  dsp->Process(buffers, kFrames, 48000);
  const float top = InputGain(65534);
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    const float t = static_cast<float>(i + 1) / kFrames;
    ASSERT_NEAR(outputs[0][i], PlayValue(0) * (1 - t), 1e-6) << i;
    ASSERT_NEAR(record[1][i], JackValue(1) * (1 + (top - 1) * t), 1e-5) << i;
  }
  EXPECT_EQ(Output(0), 0.0f);
}

TEST_F(CardDspTest, ASourceChangeCrossfades) {
  Settle();
  card.pairState[0][kLeftSource] = kSourceMic;
  dsp->Store(MixOf(card));
  dsp->Process(buffers, kFrames, 48000);
  EXPECT_NEAR(record[0][kFrames / 2 - 1], (JackValue(kJackLine) + JackValue(kJackMic)) / 2, 1e-6);
  EXPECT_FLOAT_EQ(Record(0), JackValue(kJackMic));
}

TEST_F(CardDspTest, PeaksAreTheLargestMagnitudeSinceTheLastTake) {
  Settle();
  jacks[kJackLine][10] = -0.5f;  // record pair 1-2, left
  play[3][0] = 0.25f;            // output 4
  dsp->Process(buffers, kFrames, 48000);
  jacks[kJackLine][10] = JackValue(kJackLine);
  play[3][0] = PlayValue(3);
  dsp->Process(buffers, kFrames, 48000);
  EXPECT_EQ(dsp->TakePeaks(Direction::In, 0), (std::array<std::int32_t, 2>{16384, 655}));
  EXPECT_EQ(dsp->TakePeaks(Direction::Out, 1), (std::array<std::int32_t, 2>{1966, 8192}));
  EXPECT_EQ(dsp->TakePeaks(Direction::In, kSpdifPair), (std::array<std::int32_t, 2>{6226, 6553}));
  // Taken: what follows starts from the next cycle.
  EXPECT_EQ(dsp->TakePeaks(Direction::In, 0), (std::array<std::int32_t, 2>{0, 0}));
  jacks[kJackLine][0] = 3.0f;  // beyond full scale reads full scale
  dsp->Process(buffers, kFrames, 48000);
  EXPECT_EQ(dsp->TakePeaks(Direction::In, 0)[0], 32767);
}

TEST_F(CardDspTest, UnlinkedJacksCarryTheDemoProgrammeUntilSomethingIsLinked) {
  dsp->SetLinkedJacks(kAllJacks & ~1u);  // line 1 has nothing linked
  Settle();
  EXPECT_GT(dsp->TakePeaks(Direction::In, 0)[0], 1000);  // the meters move
  EXPECT_EQ(dsp->TakePeaks(Direction::Out, 0)[0], 655);  // only playback is heard on the output
  dsp->SetLinkedJacks(kAllJacks);  // a real source replaces it at once
  dsp->Process(buffers, kFrames, 48000);
  EXPECT_EQ(dsp->TakePeaks(Direction::In, 0)[0], 328);
  dsp->SetLinkedJacks(0);
  dsp->SetDemo(false);
  dsp->Process(buffers, kFrames, 48000);
  EXPECT_EQ(dsp->TakePeaks(Direction::In, 0), (std::array<std::int32_t, 2>{0, 0}));
}

TEST_F(CardDspTest, ACycleLongerThanOneRunIsProcessedWhole) {
  constexpr std::uint32_t kLong = CardDsp::kMaxFrames * 2 + 100;
  for (int channel = 0; channel < kDeviceChannels; ++channel) {
    play[channel].assign(kLong, PlayValue(channel));
    outputs[channel].assign(kLong, 9.0f);
    buffers.play[channel] = play[channel].data();
    buffers.outputs[channel] = outputs[channel].data();
    buffers.record[channel] = nullptr;  // no buffer: computed for the meters only
  }
  for (int jack = 0; jack < kInputJacks; ++jack) buffers.jacks[jack] = nullptr;  // linked, silent
  dsp->Store(MixOf(card));
  dsp->Process(buffers, kLong, 44100);
  EXPECT_FLOAT_EQ(outputs[0][kLong - 1], PlayValue(0));
  EXPECT_EQ(dsp->TakePeaks(Direction::In, 0), (std::array<std::int32_t, 2>{0, 0}));
}

}  // namespace
}  // namespace vcard::test
