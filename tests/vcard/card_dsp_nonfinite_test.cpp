// Samples that are not numbers or are infinite, played into the card or linked to its jacks: they
// count as silence. Each case runs twice on the same state, once with such samples and once with
// zeros in their place, and the two must agree on every record device, output jack and meter;
// a muted or zero-gain path writes exact zeros (+0.0) either way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "card_dsp_rig.h"
#include "vcard/allocation_count.h"

namespace vcard::test {
namespace {

constexpr std::uint32_t kFrames = 256;  // as long as a glide at 48 kHz: a change glides within one cycle
// Where the bad samples go: the first frame, inside a glide, its end, the last frame.
constexpr std::uint32_t kBadFrames[] = {0, 1, 100, kFrames - 1};

bool PositiveZero(float x) {
  std::uint32_t bits;
  std::memcpy(&bits, &x, 4);
  return bits == 0;
}

struct Case {
  const char* what;
  std::function<void(CardState&)> change;  // what the case sets
  std::vector<int> silent;                 // output jacks that carry nothing
  std::uint32_t recording = 0;             // pairs whose record device is being recorded
};

// Every pair monitors its inputs at 0 dB, so that a silent output has two paths to keep silent.
CardState Monitoring() {
  CardState card = DefaultCard(0);
  card.inputGain.fill(0);
  card.monitorLevel.fill(48986);  // 0 dB
  for (auto& pair : card.pairState) pair[kMonitorMode] = kMonitorOn;
  for (auto& flags : card.punch) flags = {0, 0};
  return card;
}

// One run of a case: settles the card before the case's change (`during`: the change glides in
// the cycle that carries the bad samples) or after it, then processes that cycle.
struct CaseRun {
  DspRig rig{kFrames};
  std::array<std::array<std::int32_t, 2>, kPairsPerCard> inPeaks{}, outPeaks{};
  long allocations = 0;

  CaseRun(const Case& c, bool during, float bad) {
    rig.dsp->SetRecording(c.recording);
    CardState card = Monitoring();
    if (!during) c.change(card);
    rig.dsp->Store(MixOf(card));
    rig.Settle(48000);
    for (int pair = 0; pair < kPairsPerCard; ++pair) {
      rig.dsp->TakePeaks(Direction::In, pair);
      rig.dsp->TakePeaks(Direction::Out, pair);
    }
    if (during) {
      c.change(card);
      rig.dsp->Store(MixOf(card));
    }
    for (std::uint32_t frame : kBadFrames) {
      for (auto& channel : rig.play) channel[frame] = bad;
      for (auto& jack : rig.jacks) jack[frame] = bad;
    }
    {
      AllocationCount count;  // mixing a run again, carefully, allocates nothing either
      rig.Run(48000);
      allocations = count.Count();
    }
    for (int pair = 0; pair < kPairsPerCard; ++pair) {
      inPeaks[pair] = rig.dsp->TakePeaks(Direction::In, pair);
      outPeaks[pair] = rig.dsp->TakePeaks(Direction::Out, pair);
    }
  }
};

TEST(CardDspNonFinite, SamplesThatAreNotNumbersOrInfiniteAreSilence) {
  const Case cases[] = {
      {"mute", [](CardState& card) { card.outputMute[0] = 0xFFFF; }, {0}},
      {"level 0", [](CardState& card) { card.outputVolume[3] = 0; }, {3}},
      {"play mute", [](CardState& card) {
         card.pairState[1][kPlayMute] = 1;
         card.pairState[1][kMonitorMode] = kMonitorOff;
       }, {2, 3}},
      {"S/PDIF out muted", [](CardState& card) { card.outputMute[9] = 0xFFFF; }, {9}},
      {"punch", [](CardState& card) { card.punch[2] = {0xFFFF, 0xFFFF}; }, {}, 1u << 2},
      {"source switch", [](CardState& card) {
         card.pairState[0][kLeftSource] = kSourceMic;
         card.pairState[kCdPair][kRightSource] = kSourceCd;
       }, {}},
  };
  const float bads[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()};
  for (const Case& c : cases) {
    for (bool during : {false, true}) {
      for (float bad : bads) {
        SCOPED_TRACE(testing::Message() << c.what << (during ? ", changing" : ", settled") << ", " << bad);
        const CaseRun withBad(c, during, bad), withZero(c, during, 0.0f);
        for (int channel = 0; channel < kDeviceChannels; ++channel) {
          for (std::uint32_t i = 0; i < kFrames; ++i) {
            ASSERT_TRUE(std::isfinite(withBad.rig.record[channel][i])) << "record " << channel << " frame " << i;
            ASSERT_TRUE(std::isfinite(withBad.rig.outputs[channel][i])) << "output " << channel << " frame " << i;
          }
          EXPECT_EQ(withBad.rig.record[channel], withZero.rig.record[channel]) << "record " << channel;
          EXPECT_EQ(withBad.rig.outputs[channel], withZero.rig.outputs[channel]) << "output " << channel;
        }
        EXPECT_EQ(withBad.allocations, 0);
        EXPECT_EQ(withBad.inPeaks, withZero.inPeaks);
        EXPECT_EQ(withBad.outPeaks, withZero.outPeaks);
        for (int output : c.silent) {
          // Settled: every frame; while the change glides: its last frame (the glide's end).
          for (std::uint32_t i = during ? kFrames - 1 : 0; i < kFrames; ++i) {
            ASSERT_TRUE(PositiveZero(withBad.rig.outputs[output][i])) << "output " << output << " frame " << i;
          }
          if (!during) {
            EXPECT_EQ(withBad.outPeaks[output / 2][output % 2], 0) << "output " << output;
          }
        }
      }
    }
  }
}

// A finite sample that the gains would carry beyond float's range gives silence where it would
// have overflowed; one that stays in range passes as any sample does, however large.
TEST(CardDspNonFinite, ResultsThatWouldOverflowAreSilenceLargeSamplesPass) {
  DspRig rig(kFrames);
  CardState card = Monitoring();
  card.inputGain.fill(65534);     // +22.5 dB
  card.monitorLevel.fill(65534);  // +12 dB
  rig.dsp->Store(MixOf(card));
  rig.Settle(48000);
  rig.jacks[kJackLine][7] = std::numeric_limits<float>::max() / 2;  // line 1, recorded on pair 1-2
  rig.play[2][7] = -1e30f;                                            // output 3
  rig.Run(48000);
  EXPECT_EQ(rig.record[0][7], 0.0f);
  EXPECT_EQ(rig.outputs[0][7], RigPlayValue(0));  // the monitored input silent, the playback there
  EXPECT_NE(rig.record[0][6], 0.0f);               // the frames beside it carry their sources
  EXPECT_FLOAT_EQ(rig.outputs[2][7], -1e30f);
  for (int channel = 0; channel < kDeviceChannels; ++channel) {
    for (std::uint32_t i = 0; i < kFrames; ++i) {
      ASSERT_TRUE(std::isfinite(rig.record[channel][i])) << "record " << channel << " frame " << i;
      ASSERT_TRUE(std::isfinite(rig.outputs[channel][i])) << "output " << channel << " frame " << i;
    }
  }
}

}  // namespace
}  // namespace vcard::test
