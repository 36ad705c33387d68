#pragma once
// The shape of one card in the audio graph, as names: its device and jack nodes, the ports of its
// processing node, and the links between them. Names are stable (they name the physical slot,
// card1..card4), descriptions are the driver's device names as CardGraphOf is given the number.
//
//   zelto_cardN_play_12 .. _spdif (Audio/Sink, FL FR) ──monitor──┐
//   zelto_cardN_inputs (Audio/Sink, AUX0..AUX19)    ──monitor──┤
//                                                              ▼
//                                                   zelto_cardN_dsp (processing)
//                                                              │
//   zelto_cardN_rec_12 .. _spdif (Audio/Source/Virtual) ◀──────┤
//   zelto_cardN_outputs (Audio/Source/Virtual, AUX0..AUX9) ◀────┤
//   zelto_cardN_clock (Audio/Sink/Internal, MONO) ◀─────────────┘  drives the card's cycle
//
// Every null sink is a driver, and a sink that drives hands its monitor on one cycle late. The
// clock sink is the card's driver when nothing better is linked (a real device outranks it): it
// sits at the end of the chain, where nothing reads it, so every other node follows in the cycle.
#include <map>
#include <string>
#include <vector>

namespace vcard {

struct GraphNode {
  std::string name;         // node.name
  std::string description;  // node.description
  std::string mediaClass;   // Audio/Sink or Audio/Source/Virtual
  std::vector<std::string> positions;  // audio.position, one per channel
  int driverPriority = 0;              // priority.driver: only the clock sink has one
};

// One channel of a device or jack node and the processing node's port it meets.
struct GraphLink {
  std::string node;      // the device or jack node
  std::string channel;   // its channel position (FL, AUX3 ...)
  std::string dspPort;   // port of zelto_cardN_dsp
  bool intoDsp;          // the node's monitor feeds the processing node, else the reverse
  int index;             // the channel's place in the processing node's inputs or outputs
};

struct CardGraph {
  std::string dspName;
  std::string dspDescription;
  std::vector<GraphNode> nodes;
  std::vector<std::string> dspInputs;   // processing ports: playback devices, then input jacks
  std::vector<std::string> dspOutputs;  // record devices, then output jacks
  // port.alias of the processing ports that stand for a jack, by port name ("in_mic_1": "mic 1"),
  // which patchbays and JACK clients show.
  std::map<std::string, std::string> dspAliases;
  std::vector<GraphLink> links;
};

// slot: physical slot 0..3; driverCard: the card's number as the driver counts present cards.
CardGraph CardGraphOf(int slot, int driverCard);
std::string InputJacksNode(int slot);
std::string OutputJacksNode(int slot);
std::string RecordNode(int slot, int pair);
// What a patchbay calls a jack: "line 1" ... "mic 8", "CD left", "S/PDIF in right"; "out 1" ...
// "S/PDIF out right".
std::string InputJackName(int jack);
std::string OutputJackName(int jack);
// The processing node's last output, silence, into the clock sink.
inline constexpr const char* kClockPort = "clock";

}  // namespace vcard
