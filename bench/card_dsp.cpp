// The card service's processing of one graph cycle (256 frames at 48 kHz) for four cards, against
// a floor in the same run: copying every sample the cards receive once. All jacks have a source
// (no demo programme), every gain is off unity and every pair monitors, so each path does work.
// Beside it: the same while every gain glides (a change stored before every cycle), and cycles of
// 32 frames, where what the processing does once a cycle weighs most.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ratio_reporter.h"
#include "vcard/service/card_dsp.h"

namespace {

constexpr std::uint32_t kFrames = 256;
constexpr std::uint32_t kSmallQuantum = 32;
constexpr int kCards = 4;
constexpr int kInputs = vcard::kDeviceChannels + vcard::kInputJacks;
constexpr int kOutputs = vcard::kDeviceChannels + vcard::kOutputJacks;

// Every pair monitoring, input gains and output levels as given.
vcard::CardMix Mix(std::uint16_t inputGain, std::uint16_t outputVolume) {
  vcard::CardState state = vcard::DefaultCard(0);
  state.inputGain.fill(inputGain);
  state.outputVolume.fill(outputVolume);
  for (auto& pair : state.pairState) pair[vcard::kMonitorMode] = vcard::kMonitorOn;
  for (auto& flags : state.punch) flags = {0, 0};
  return vcard::MixOf(state);
}

struct FourCards {
  std::vector<std::unique_ptr<vcard::CardDsp>> dsp;
  std::vector<std::vector<float>> inputs, outputs;  // per card, kInputs or kOutputs channels
  std::vector<vcard::CardBuffers> buffers;

  explicit FourCards(std::uint32_t frames = kFrames) {
    for (int card = 0; card < kCards; ++card) {
      dsp.push_back(std::make_unique<vcard::CardDsp>(card));
      dsp.back()->SetLinkedJacks((1u << vcard::kInputJacks) - 1);
      dsp.back()->Store(Mix(30000, 60000));
      vcard::CardBuffers b;
      for (int i = 0; i < kInputs; ++i) {
        inputs.emplace_back(frames);
        for (std::uint32_t f = 0; f < frames; ++f) inputs.back()[f] = 0.001f * static_cast<float>((f * 37 + i) % 997);
      }
      for (int i = 0; i < kOutputs; ++i) outputs.emplace_back(frames);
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

void BM_ProcessFourCardsGliding(benchmark::State& state) {
  FourCards cards;
  const vcard::CardMix mixes[2] = {Mix(30000, 60000), Mix(20000, 50000)};
  int next = 0;
  for (auto _ : state) {
    for (int card = 0; card < kCards; ++card) {
      cards.dsp[card]->Store(mixes[next]);
      cards.dsp[card]->Process(cards.buffers[card], kFrames, 48000);
    }
    next ^= 1;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ProcessFourCardsGliding)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_ProcessFourCardsSmallQuantum(benchmark::State& state) {
  FourCards cards(kSmallQuantum);
  for (auto _ : state) {
    for (int card = 0; card < kCards; ++card) cards.dsp[card]->Process(cards.buffers[card], kSmallQuantum, 48000);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ProcessFourCardsSmallQuantum)->Repetitions(9)->ReportAggregatesOnly(true);

void CopyFloor(benchmark::State& state, std::uint32_t frames) {
  FourCards cards(frames);
  std::vector<std::vector<float>> copies(cards.inputs.size(), std::vector<float>(frames));
  for (auto _ : state) {
    for (std::size_t i = 0; i < cards.inputs.size(); ++i) {
      std::memcpy(copies[i].data(), cards.inputs[i].data(), frames * sizeof(float));
    }
    benchmark::ClobberMemory();
  }
}
void BM_CopyFloor(benchmark::State& state) { CopyFloor(state, kFrames); }
BENCHMARK(BM_CopyFloor)->Repetitions(9)->ReportAggregatesOnly(true);
void BM_CopyFloorSmallQuantum(benchmark::State& state) { CopyFloor(state, kSmallQuantum); }
BENCHMARK(BM_CopyFloorSmallQuantum)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_ProcessFourCards", "BM_CopyFloor", "processing / copy floor"},
                               {"BM_ProcessFourCardsGliding", "BM_CopyFloor", "processing, every gain gliding / copy floor"},
                               {"BM_ProcessFourCardsSmallQuantum", "BM_CopyFloorSmallQuantum",
                                "processing / copy floor, 32 frames"}});
}
