#pragma once
// What becomes of one card's nodes when the cards wanted change: the node part of the engine's
// plan, as link_plan.h is the link part. No PipeWire call in here.
//
// A card's nodes carry the driver's device names as descriptions, and the driver numbers the
// present cards in slot order: when a card before it is unplugged or plugged, a card's number
// changes and its nodes are made again with the descriptions of its new number.
#include <optional>
#include <string>

#include "vcard/service/card_graph.h"

namespace vcard {

// A card's nodes as they stand.
struct CardNodesState {
  bool built = false;
  int driverCard = -1;  // the number they were made for
  bool remake = false;  // the server handed a port memory that cannot be read
};

struct NodeStep {
  bool remove = false;             // the nodes there go first
  std::optional<CardGraph> make;   // then these are made
  std::string event;               // for the status, or empty
};

// `wanted`: the driver's number of the card in `slot`, or -1 for no card there.
NodeStep PlanNodes(int slot, const CardNodesState& state, int wanted);

}  // namespace vcard
