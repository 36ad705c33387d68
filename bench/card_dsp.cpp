// The card service's processing of one graph cycle (256 frames at 48 kHz) for four cards, against
// a floor in the same run: copying every sample the cards receive once. All jacks have a source
// (no demo programme), every gain is off unity and every pair monitors, so each path does work.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ratio_reporter.h"
#include "vcard/service/card_dsp.h"

namespace {

constexpr std::uint32_t kFrames = 256;
constexpr int kCards = 4;
constexpr int kInputs = vcard::kDeviceChannels + vcard::kInputJacks;
constexpr int kOutputs = vcard::kDeviceChannels + vcard::kOutputJacks;

struct FourCards {
  std::vector<std::unique_ptr<vcard::CardDsp>> dsp;
  std::vector<std::vector<float>> inputs, outputs;  // per card, kInputs or kOutputs channels
  std::vector<vcard::CardBuffers> buffers;

  FourCards() {
    vcard::CardState state = vcard::DefaultCard(0);
    state.inputGain.fill(30000);
    state.outputVolume.fill(60000);
    for (auto& pair : state.pairState) pair[vcard::kMonitorMode] = vcard::kMonitorOn;
    for (auto& flags : state.punch) flags = {0, 0};
    for (int card = 0; card < kCards; ++card) {
      dsp.push_back(std::make_unique<vcard::CardDsp>(card));
      dsp.back()->SetLinkedJacks((1u << vcard::kInputJacks) - 1);
      dsp.back()->Store(vcard::MixOf(state));
      vcard::CardBuffers b;
      for (int i = 0; i < kInputs; ++i) {
        inputs.emplace_back(kFrames);
        for (std::uint32_t f = 0; f < kFrames; ++f) inputs.back()[f] = 0.001f * static_cast<float>((f * 37 + i) % 997);
      }
      for (int i = 0; i < kOutputs; ++i) outputs.emplace_back(kFrames);
      const std::size_t in = static_cast<std::size_t>(card) * kInputs, out = static_cast<std::size_t>(card) * kOutputs;
      for (int i = 0; i < vcard::kDeviceChannels; ++i) {
        b.play[i] = inputs[in + i].data();
        b.record[i] = outputs[out + i].data();
        b.outputs[i] = outputs[out + vcard::kDeviceChannels + i].data();
      }
      for (int j = 0; j < vcard::kInputJacks; ++j) b.jacks[j] = inputs[in + vcard::kDeviceChannels + j].data();
      buffers.push_back(b);
    }
  }
};

void BM_ProcessFourCards(benchmark::State& state) {
  FourCards cards;
  for (auto _ : state) {
    for (int card = 0; card < kCards; ++card) cards.dsp[card]->Process(cards.buffers[card], kFrames, 48000);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ProcessFourCards)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_CopyFloor(benchmark::State& state) {
  FourCards cards;
  std::vector<std::vector<float>> copies(cards.inputs.size(), std::vector<float>(kFrames));
  for (auto _ : state) {
    for (std::size_t i = 0; i < cards.inputs.size(); ++i) {
      std::memcpy(copies[i].data(), cards.inputs[i].data(), kFrames * sizeof(float));
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyFloor)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatio(argc, argv, "BM_ProcessFourCards", "BM_CopyFloor", "processing / copy floor");
}
