#include "vcard/service/card_graph.h"

#include "vcard/protocol/card_contract.h"
#include "vcard/protocol/device_names.h"
#include "vcard/service/card_dsp.h"

namespace vcard {
namespace {

const char* const kPairSuffix[kPairsPerCard] = {"12", "34", "56", "78", "spdif"};

std::string CardPrefix(int slot) { return "zelto_card" + std::to_string(slot + 1); }

std::vector<std::string> AuxPositions(int count) {
  std::vector<std::string> positions;
  for (int i = 0; i < count; ++i) positions.push_back("AUX" + std::to_string(i));
  return positions;
}

}  // namespace

std::string InputJacksNode(int slot) { return CardPrefix(slot) + "_inputs"; }
std::string OutputJacksNode(int slot) { return CardPrefix(slot) + "_outputs"; }
std::string RecordNode(int slot, int pair) { return CardPrefix(slot) + "_rec_" + kPairSuffix[pair]; }

CardGraph CardGraphOf(int slot, int driverCard) {
  const std::string prefix = CardPrefix(slot);
  const std::string card = "Zelto card " + std::to_string(slot + 1);
  CardGraph graph;
  graph.dspName = prefix + "_dsp";
  graph.dspDescription = card + " processing";
  const std::vector<std::string> stereo = {"FL", "FR"};
  for (int pair = 0; pair < kPairsPerCard; ++pair) {
    const std::string node = prefix + "_play_" + kPairSuffix[pair];
    graph.nodes.push_back({node, DeviceName(Direction::Out, driverCard, pair), "Audio/Sink", stereo});
    for (const std::string& channel : stereo) {
      graph.links.push_back({node, channel, "play_" + std::string(kPairSuffix[pair]) + "_" + channel, true,
                             static_cast<int>(graph.dspInputs.size())});
      graph.dspInputs.push_back(graph.links.back().dspPort);
    }
  }
  graph.nodes.push_back({InputJacksNode(slot), card + " inputs", "Audio/Sink", AuxPositions(kInputJacks)});
  for (const std::string& channel : AuxPositions(kInputJacks)) {
    graph.links.push_back({InputJacksNode(slot), channel, "in_" + channel, true,
                           static_cast<int>(graph.dspInputs.size())});
    graph.dspInputs.push_back(graph.links.back().dspPort);
  }
  for (int pair = 0; pair < kPairsPerCard; ++pair) {
    const std::string node = RecordNode(slot, pair);
    graph.nodes.push_back({node, DeviceName(Direction::In, driverCard, pair), "Audio/Source/Virtual", stereo});
    for (const std::string& channel : stereo) {
      graph.links.push_back({node, channel, "rec_" + std::string(kPairSuffix[pair]) + "_" + channel, false,
                             static_cast<int>(graph.dspOutputs.size())});
      graph.dspOutputs.push_back(graph.links.back().dspPort);
    }
  }
  const std::string outputs = OutputJacksNode(slot);
  graph.nodes.push_back({outputs, card + " outputs", "Audio/Source/Virtual", AuxPositions(kOutputJacks)});
  for (const std::string& channel : AuxPositions(kOutputJacks)) {
    graph.links.push_back({outputs, channel, "out_" + channel, false, static_cast<int>(graph.dspOutputs.size())});
    graph.dspOutputs.push_back(graph.links.back().dspPort);
  }
  // Above the null sinks' 0 and below every real device (ALSA's start at 1000 and up).
  const std::string clock = prefix + "_clock";
  graph.nodes.push_back({clock, card + " clock", "Audio/Sink/Internal", {"MONO"}, 1});
  // First of the links, made first: the card's group has its driver before any sound flows.
  graph.links.insert(graph.links.begin(), {clock, "MONO", kClockPort, false, static_cast<int>(graph.dspOutputs.size())});
  graph.dspOutputs.push_back(kClockPort);
  return graph;
}

}  // namespace vcard
