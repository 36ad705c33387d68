// A first run: nothing linked to the card's jacks, so they carry the demo programme, and the card
// as installed. Twenty seconds of it (phrases that swell and fall, a quiet passage), through the
// processing, peak below -1 dBFS on every record device and output jack, and still move the
// meters of every record device.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "vcard/service/card_dsp.h"

namespace vcard::test {
namespace {

TEST(CardDspFirstRun, TheDemoProgrammeStaysBelowFullScaleAtTheInstalledGains) {
  struct Case {
    const char* what;
    std::function<void(CardState&)> change;  // on the installed state: other sources, monitoring
  };
  const Case cases[] = {
      {"as installed", [](CardState&) {}},
      {"microphones", [](CardState& card) {
         for (auto& pair : card.pairState) pair[kLeftSource] = pair[kRightSource] = kSourceMic;
       }},
      {"CD", [](CardState& card) { card.pairState[kCdPair][kLeftSource] = card.pairState[kCdPair][kRightSource] = kSourceCd; }},
      {"monitored", [](CardState& card) {
         for (auto& pair : card.pairState) pair[kMonitorMode] = kMonitorOn;
         for (auto& flags : card.punch) flags = {0, 0};
       }},
  };
  struct Clock {
    std::uint32_t rate, quantum;
  };
  const Clock clocks[] = {{48000, 1024}, {44100, 64}, {96000, 256}};
  const float belowFullScale = std::pow(10.0f, -1.0f / 20);  // -1 dBFS
  const float moving = std::pow(10.0f, -20.0f / 20);         // -20 dBFS
  for (const Case& c : cases) {
    for (const Clock& clock : clocks) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << clock.rate << " Hz, quantum " << clock.quantum);
      for (int slot = 0; slot < kMaxCards; slot += 3) {  // cards 1 and 4: other seeds
        auto dsp = std::make_unique<CardDsp>(slot);
        CardState card = DefaultCard(slot);
        c.change(card);
        dsp->Store(MixOf(card));
        std::vector<std::vector<float>> record(kDeviceChannels, std::vector<float>(clock.quantum));
        std::vector<std::vector<float>> outputs(kOutputJacks, std::vector<float>(clock.quantum));
        CardBuffers buffers;  // no playback, nothing linked to the jacks
        for (int channel = 0; channel < kDeviceChannels; ++channel) buffers.record[channel] = record[channel].data();
        for (int output = 0; output < kOutputJacks; ++output) buffers.outputs[output] = outputs[output].data();
        std::vector<float> recordPeak(kDeviceChannels), outputPeak(kOutputJacks);
        for (std::uint64_t done = 0; done < 20ull * clock.rate; done += clock.quantum) {
          dsp->Process(buffers, clock.quantum, clock.rate);
          for (int channel = 0; channel < kDeviceChannels; ++channel) {
            for (float x : record[channel]) recordPeak[channel] = std::max(recordPeak[channel], std::fabs(x));
          }
          for (int output = 0; output < kOutputJacks; ++output) {
            for (float x : outputs[output]) outputPeak[output] = std::max(outputPeak[output], std::fabs(x));
          }
        }
        for (int channel = 0; channel < kDeviceChannels; ++channel) {
          EXPECT_LT(recordPeak[channel], belowFullScale) << "record channel " << channel;
          EXPECT_GT(recordPeak[channel], moving) << "record channel " << channel;
        }
        for (int output = 0; output < kOutputJacks; ++output) {
          EXPECT_LT(outputPeak[output], belowFullScale) << "output " << output;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vcard::test
