#pragma once
// The link planner: which links one card needs made, given its graph (card_graph.h), the ids its
// nodes were bound to, what the registry shows (registry_mirror.h) and what the engine tried
// before (the card's LinkBook). It makes no PipeWire call: the engine makes the links the plan
// names and keeps each one's proxy in its record in the book.
//
// The rules:
// - Nodes are known by the global id their proxy was bound to, never by name: while a card is
//   plugged again, its old node of the same name may still be in the graph.
// - A link is booked by its two port ids. A port that goes takes its booked links, refusals and
//   removals along (ForgetPort): ids are reused, and nothing may stay behind under an old id.
// - A link the server refuses is made again at once, kLinkAttempts times in all, then left until
//   its ports change: a refusal tried forever would flood the server.
// - A link that another client removes is made again every time (the card's inner links are the
//   card's wiring, not a choice of the user's), after a back-off that grows from 100 ms to 2 s so
//   that a client that keeps removing it is not fought in a tight loop. Removals never count
//   towards giving up.
// - A link that already exists, made by another client, is as good as ours: none is made where
//   the registry shows one between the same ports.
// - Links asked for and still without their buffers (in flight, for at most kLinkSettleBound)
//   are limited across all cards by the room the caller gives (pipewire_workarounds.h).
// Each refusal and removal is an event for the status.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vcard/service/card_graph.h"
#include "vcard/service/registry_mirror.h"

namespace vcard {

using EngineClock = std::chrono::steady_clock;

inline constexpr int kLinkAttempts = 3;
// A link not settled by then no longer holds the next ones back.
inline constexpr auto kLinkSettleBound = std::chrono::seconds(2);

// A link the engine asked the server for, and what the server answered since. The engine's
// records also hold the link's proxy, which goes with the record.
struct LinkRecord {
  virtual ~LinkRecord() = default;
  EngineClock::time_point made{};
  bool settled = false;  // its buffers are in place (paused or active), or it failed in place
  bool refused = false;  // the server refused to make it
  bool exists = false;   // the server said another link joins these ports already
  bool removed = false;  // gone from the graph
  std::string reason;    // the server's words with a refusal

  // Still holding the next links back.
  bool InFlight(EngineClock::time_point now) const {
    return !settled && !refused && !exists && !removed && now - made < kLinkSettleBound;
  }
};

// Output port, input port.
using PortPair = std::pair<std::uint32_t, std::uint32_t>;

struct LinkRemovals {
  int count = 0;                     // removals by other clients so far
  EngineClock::time_point again{};  // not made again before then
};

// What the engine tried for one card's links.
struct LinkBook {
  std::map<PortPair, std::unique_ptr<LinkRecord>> links;
  std::map<PortPair, int> refusals;
  std::map<PortPair, LinkRemovals> removals;

  // A port left the graph: everything booked on it goes.
  void ForgetPort(std::uint32_t port);
  int InFlight(EngineClock::time_point now) const;
  void Clear();
};

// The global ids of a card's own nodes: one per node of its graph, in the graph's order (kNoId
// where the node is not bound yet or gone), and its processing node's.
struct CardNodeIds {
  std::vector<std::uint32_t> nodes;
  std::uint32_t dsp = kNoId;
};

struct LinkToMake {
  std::uint32_t outNode, outPort, inNode, inPort;
  bool operator==(const LinkToMake&) const = default;
};

struct LinkPlan {
  std::vector<LinkToMake> make;       // the engine books each one's record, made now
  std::uint32_t linkedJacks = 0;      // input jacks (bit per jack) into which anything is linked
  std::uint32_t recordedPairs = 0;    // record devices (bit per pair) that something records
  std::vector<std::string> events;    // for the status
  // When to plan again though the graph stays as it is: a removed link's back-off ends, or a link
  // in flight stops holding the others back.
  std::optional<EngineClock::time_point> wake;
};

// How long a link removed `count` times waits before it is made again.
EngineClock::duration RemovalBackOff(int count);

// Plans the card in `slot`; takes the links it makes from `room` (links that may still be put in
// flight, across all cards) and settles the book's answered records.
LinkPlan PlanLinks(int slot, const CardGraph& graph, const CardNodeIds& ids, const RegistryMirror& registry,
                   LinkBook& book, EngineClock::time_point now, int& room);

}  // namespace vcard
