#pragma once
// What becomes of one card's nodes when the cards wanted change: the node part of the engine's
// plan, as link_plan.h is the link part. No PipeWire call in here.
//
// A card's nodes are made when it is plugged in and removed when it is unplugged, and stand
// untouched while other cards come and go: a session manager moves every stream of a node that
// vanishes to another device, for good, so a card's nodes made again would take its players and
// recorders away from it. Their descriptions therefore follow the card's slot, not its driver
// number (which changes when a card before it is unplugged): card N's devices carry the names the
// driver gives them while every card before it is present ("Zelto Analog Playback 9-10" is always
// card 2's first playback device), so that no two nodes ever share a description.
#include <optional>
#include <string>

#include "vcard/service/card_graph.h"

namespace vcard {

// A card's nodes as they stand.
struct CardNodesState {
  bool built = false;
  bool remake = false;  // the server handed a port memory that cannot be read
};

struct NodeStep {
  bool remove = false;             // the nodes there go first
  std::optional<CardGraph> make;   // then these are made
  std::string event;               // for the status, or empty
};

// `present`: whether the card in `slot` is plugged in.
NodeStep PlanNodes(int slot, const CardNodesState& state, bool present);

}  // namespace vcard
