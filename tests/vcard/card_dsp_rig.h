#pragma once
// One card's processing on buffers of its own, one cycle long: every linked jack and playback
// device carries a constant of its own (so that an output tells where it came from), and every
// record device and output jack has a buffer the cycle writes.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "vcard/service/card_dsp.h"

namespace vcard::test {

inline float RigJackValue(int jack) { return 0.01f * static_cast<float>(jack + 1); }
inline float RigPlayValue(int channel) { return -0.02f * static_cast<float>(channel + 1); }

struct DspRig {
  explicit DspRig(std::uint32_t frames) : frames(frames), dsp(std::make_unique<CardDsp>(0)) {
    dsp->SetLinkedJacks((1u << kInputJacks) - 1);
    for (int jack = 0; jack < kInputJacks; ++jack) {
      jacks[jack].assign(frames, RigJackValue(jack));
      buffers.jacks[jack] = jacks[jack].data();
    }
    for (int channel = 0; channel < kDeviceChannels; ++channel) {
      play[channel].assign(frames, RigPlayValue(channel));
      buffers.play[channel] = play[channel].data();
      record[channel].assign(frames, 9.0f);
      buffers.record[channel] = record[channel].data();
      outputs[channel].assign(frames, 9.0f);
      buffers.outputs[channel] = outputs[channel].data();
    }
  }
  void Run(std::uint32_t rate) { dsp->Process(buffers, frames, rate); }
  // Runs cycles until every glide begun before has ended (the longest glide is under 1024 frames).
  void Settle(std::uint32_t rate) {
    for (std::uint32_t done = 0; done < 2048; done += frames) Run(rate);
  }

  std::uint32_t frames;
  std::unique_ptr<CardDsp> dsp;
  CardBuffers buffers;
  std::array<std::vector<float>, kInputJacks> jacks;
  std::array<std::vector<float>, kDeviceChannels> play, record, outputs;
};

}  // namespace vcard::test
