// How a change of the card's state reaches its audio: whole (never half of one change and half of
// the next, however the service thread's stores and the graph's cycles interleave), and gliding
// over one fixed time at every quantum and rate.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "card_dsp_rig.h"
#include "vcard/allocation_count.h"
#include "vcard/service/gain_laws.h"

namespace vcard::test {
namespace {

// One channel recorded over the cycles after a change, and what the recording shows.
struct Transition {
  std::vector<float> samples;  // from the first frame after the change was stored
  float before = 0;            // the value just before the change

  // Frames until the value first is `target` exactly (the glide's length), or -1 if never.
  int Length(float target) const {
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (samples[i] == target) return static_cast<int>(i + 1);
    }
    return -1;
  }
  // The largest step from one frame to the next, the step into the first frame included.
  float LargestStep() const {
    float largest = 0, last = before;
    for (float x : samples) {
      largest = std::max(largest, std::fabs(x - last));
      last = x;
    }
    return largest;
  }
};

TEST(CardDspChanges, GainsAndSourcesGlideOverOneTimeAtEveryQuantumAndRate) {
  struct Case {
    std::uint32_t rate, quantum;
  };
  const Case cases[] = {{48000, 32}, {48000, 8192}, {44100, 32}, {44100, 8192}, {96000, 32}, {96000, 8192}};
  const double glideSeconds = 256.0 / 48000.0;
  const float play = RigPlayValue(0);
  const float line = RigJackValue(kJackLine), mic = RigJackValue(kJackMic);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, quantum " << c.quantum);
    DspRig rig(c.quantum);
    CardState card = DefaultCard(0);
    card.inputGain.fill(0);  // 0 dB
    rig.dsp->Store(MixOf(card));
    rig.Settle(c.rate);
    ASSERT_EQ(rig.outputs[0].back(), play);
    ASSERT_EQ(rig.record[0].back(), line);

    // Output 1 from full level to silence, input 1 from line to mic, together.
    card.outputVolume[0] = 0;
    card.pairState[0][kLeftSource] = kSourceMic;
    rig.dsp->Store(MixOf(card));
    Transition output{{}, play}, record{{}, line};
    while (output.samples.size() < 2048) {
      rig.Run(c.rate);
      output.samples.insert(output.samples.end(), rig.outputs[0].begin(), rig.outputs[0].end());
      record.samples.insert(record.samples.end(), rig.record[0].begin(), rig.record[0].end());
    }

    const int expected = static_cast<int>(std::lround(c.rate * glideSeconds));
    EXPECT_EQ(output.Length(0.0f), expected);
    EXPECT_EQ(record.Length(mic), expected);
    EXPECT_NEAR(static_cast<double>(output.Length(0.0f)) / c.rate, glideSeconds, 0.5 / c.rate);
    // A straight line: each frame moves by the change over the glide's length, no more.
    EXPECT_LE(output.LargestStep(), std::fabs(play) / expected * 1.001f);
    EXPECT_LE(record.LargestStep(), std::fabs(mic - line) / expected * 1.001f);
    const int half = expected / 2;
    EXPECT_NEAR(output.samples[half - 1], play * (1 - static_cast<float>(half) / expected), 1e-6);
    // Then the new values hold, exactly.
    for (std::size_t i = expected; i < output.samples.size(); ++i) {
      ASSERT_EQ(output.samples[i], 0.0f) << i;
      ASSERT_EQ(record.samples[i], mic) << i;
    }
  }
}

TEST(CardDspChanges, AChangeMidGlideGoesOnFromWhereTheGainStands) {
  DspRig rig(32);
  CardState card = DefaultCard(0);
  rig.dsp->Store(MixOf(card));
  rig.Settle(48000);
  const float play = RigPlayValue(0);
  card.outputMute[0] = 0xFFFF;
  rig.dsp->Store(MixOf(card));
  rig.Run(48000);
  rig.Run(48000);  // 64 of 256 frames down
  const float midway = rig.outputs[0].back();
  ASSERT_NEAR(midway, play * (1 - 64.0f / 256), 1e-6);
  card.outputMute[0] = 0;  // back up before the glide has ended
  rig.dsp->Store(MixOf(card));
  Transition back{{}, midway};
  for (int cycle = 0; cycle < 16; ++cycle) {
    rig.Run(48000);
    back.samples.insert(back.samples.end(), rig.outputs[0].begin(), rig.outputs[0].end());
  }
  EXPECT_EQ(back.Length(play), 256);
  EXPECT_LE(back.LargestStep(), std::fabs(play - midway) / 256 * 1.001f);
}

// The service thread stores changes while the graph's thread processes: all ten output levels
// change in every store, so a cycle that mixed half of one store and half of another would give
// two outputs with the same playback different samples.
TEST(CardDspChanges, AStoredChangeReachesTheAudioWhole) {
  constexpr std::uint32_t kQuantum = 32;
  DspRig rig(kQuantum);
  for (auto& channel : rig.play) channel.assign(kQuantum, 0.5f);
  CardState card = DefaultCard(0);
  std::atomic<bool> stop{false};
  std::thread service([&] {
    CardMix mix = MixOf(card);
    for (std::uint16_t value = 0; !stop.load(std::memory_order_relaxed); value = (value + 977) % 65536) {
      mix.play.fill(OutputGain(value));
      rig.dsp->Store(mix);
    }
  });
  int mismatched = 0;
  long allocations = 0;
  for (int cycle = 0; cycle < 50000 && mismatched == 0; ++cycle) {
    {
      AllocationCount count;  // taking a change allocates nothing on the graph's thread
      rig.Run(48000);
      allocations += count.Count();
    }
    for (int output = 1; output < kOutputJacks; ++output) {
      if (rig.outputs[output] != rig.outputs[0]) ++mismatched;
    }
  }
  stop = true;
  service.join();
  EXPECT_EQ(mismatched, 0);
  EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace vcard::test
