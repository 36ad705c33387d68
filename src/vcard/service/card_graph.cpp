/*
 * Builds, as plain strings and records, everything needed to set up one card in the audio graph:
 * node names from the physical slot, descriptions from the driver's card number, and the
 * processing node's port lists. CardGraphOf appends links in the same order it appends the
 * processing node's ports, so each link's index is that port's place: playback channels 0..9 and
 * input jacks 10..29 on the input side, then record channels, output jacks and the clock last on
 * the output side.
 */
#include "vcard/service/card_graph.h"

#include <cctype>

#include "vcard/protocol/card_contract.h"
#include "vcard/protocol/device_names.h"
#include "vcard/service/card_dsp.h"

namespace vcard {
namespace {

const char* const kPairSuffix[kPairsPerCard] = {"12", "34", "56", "78", "spdif"};

// Slots count from 0 but names from 1: slot 0 gives "zelto_card1".
std::string CardPrefix(int slot) { return "zelto_card" + std::to_string(slot + 1); }

// Channel positions AUX0, AUX1 ..., matching the names the server gives an adapter's ports, so
// links can find them.
std::vector<std::string> AuxPositions(int count) {
  std::vector<std::string> positions;
  for (int i = 0; i < count; ++i) positions.push_back("AUX" + std::to_string(i));
  return positions;
}

// A port name of a jack's name: "S/PDIF in left" -> "spdif_in_left".
std::string PortWord(const std::string& name) {
  std::string word;
  for (char c : name) {
    if (c == '/') continue;
    word += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return word;
}

}  // namespace

std::string InputJackName(int jack) {
  // Jack 9 is past the eight line jacks: 9 - 8 + 1 gives "mic 2".
  if (jack < kJackMic) return "line " + std::to_string(jack - kJackLine + 1);
  if (jack < kJackCd) return "mic " + std::to_string(jack - kJackMic + 1);
  if (jack < kJackSpdif) return jack == kJackCd ? "CD left" : "CD right";
  return jack == kJackSpdif ? "S/PDIF in left" : "S/PDIF in right";
}

std::string OutputJackName(int jack) {
  // Jacks 0..7 are the analog outputs; the last two are S/PDIF.
  if (jack < kOutputJacks - 2) return "out " + std::to_string(jack + 1);
  return jack == kOutputJacks - 2 ? "S/PDIF out left" : "S/PDIF out right";
}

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
      // The index is taken before the push below, so it equals the port's place in dspInputs: pair
      // 0 FL is 0, pair 4 FR is 9.
      graph.links.push_back({node, channel, "play_" + std::string(kPairSuffix[pair]) + "_" + channel, true,
                             static_cast<int>(graph.dspInputs.size())});
      graph.dspInputs.push_back(graph.links.back().dspPort);
    }
  }
  graph.nodes.push_back({InputJacksNode(slot), card + " inputs", "Audio/Sink", AuxPositions(kInputJacks)});
  // The jack nodes' ports are named by their channel positions (the server names an adapter's
  // ports, AUX0 ...); the processing node's own ports carry the jacks' names.
  for (int jack = 0; jack < kInputJacks; ++jack) {
    // "mic 1" becomes "in_mic_1"; the alias keeps the readable name for patchbays.
    const std::string port = "in_" + PortWord(InputJackName(jack));
    graph.links.push_back({InputJacksNode(slot), "AUX" + std::to_string(jack), port, true,
                           static_cast<int>(graph.dspInputs.size())});
    graph.dspInputs.push_back(port);
    graph.dspAliases[port] = InputJackName(jack);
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
  for (int jack = 0; jack < kOutputJacks; ++jack) {
    // Output ports are spelled here rather than through PortWord, so S/PDIF outputs read
    // "out_spdif_left" and not "spdif_out_left".
    const std::string port =
        jack < kOutputJacks - 2 ? "out_" + std::to_string(jack + 1) : jack == kOutputJacks - 2 ? "out_spdif_left" : "out_spdif_right";
    graph.links.push_back({outputs, "AUX" + std::to_string(jack), port, false,
                           static_cast<int>(graph.dspOutputs.size())});
    graph.dspOutputs.push_back(port);
    graph.dspAliases[port] = OutputJackName(jack);
  }
  // Above the null sinks' 0 and below every real device (ALSA's start at 1000 and up).
  const std::string clock = prefix + "_clock";
  // The trailing 1 is the node's driver priority; no other node here is given one.
  graph.nodes.push_back({clock, card + " clock", "Audio/Sink/Internal", {"MONO"}, 1});
  // First of the links, made first: the card's group has its driver before any sound flows.
  graph.links.insert(graph.links.begin(), {clock, "MONO", kClockPort, false, static_cast<int>(graph.dspOutputs.size())});
  graph.dspOutputs.push_back(kClockPort);
  return graph;
}

}  // namespace vcard
