#pragma once
// The route planner: which links join a card's output jacks to where the user hears them
// (output_routes.h), given what the registry shows, the desktop's default sink and what the engine
// made before (the card's RouteBook). No PipeWire call in here, as in link_plan.h.
//
// The rules:
// - An output pair's two channels (AUX0/AUX1 for outputs 1-2 ... AUX8/AUX9 for S/PDIF out) go to
//   the target's FL and FR inputs, else to its first two inputs, a mono target takes both.
// - "default" follows the default sink (the `default.audio.sink` metadata): when it changes, the
//   links to the old one are removed and the new one's made. A default that is one of the cards'
//   own nodes is not followed (the card would feed itself); neither is a named target that is the
//   card's own node.
// - A target not in the graph is waited for: its links are made when it comes.
// - A route link that another client removes while both its ports stand is the user's choice:
//   that pair is left alone (its other link too, and no new ones) for as long as the service runs,
//   until its route is set again. A removal is judged a moment after it is seen
//   (kRemovalJudged): a target that leaves the graph takes its links first and its ports right
//   after, and that is no choice of the user's.
// - A link the server refuses is tried kLinkAttempts times in all per pair and route.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vcard/service/link_plan.h"
#include "vcard/service/output_routes.h"
#include "vcard/service/registry_mirror.h"

namespace vcard {

inline constexpr auto kRemovalJudged = std::chrono::milliseconds(300);

// What the engine did about one output pair's route.
struct PairRouting {
  std::map<PortPair, std::unique_ptr<LinkRecord>> links;  // made by the engine, by their ports
  std::map<PortPair, EngineClock::time_point> removedSeen;  // removed links not judged yet
  bool leftToUser = false;  // the user removed one of its links: hands off
  int refusals = 0;
  std::uint32_t routeSets = 0;  // the route's count of sets when last planned (card_state.h)
  OutputRoute route;            // the route last planned
};

struct RouteBook {
  std::array<PairRouting, kPairsPerCard> pairs;
  // The card's nodes went: its links went with them. What the user chose stays.
  void ForgetLinks();
};

struct RouteLink {
  int pair;
  LinkToMake link;
  bool operator==(const RouteLink&) const = default;
};

struct RoutePlan {
  std::vector<RouteLink> make;                       // the engine books each in its pair, made now
  // Standing links the plan took off the book (their route or target changed): the engine's
  // records go with them, and a record's going destroys its link.
  std::vector<std::pair<int, PortPair>> retired;
  std::vector<std::string> events;                   // for the status
  std::optional<EngineClock::time_point> wake;       // plan again then, though the graph stays
};

// The sink a `default.audio.sink` metadata value names ({"name": "..."}), or "".
std::string SinkNameOfMetadata(const std::string& value);

// Plans the routes of the card in `slot`, whose output jacks' node is `outputsNode` (kNoId while
// it is not bound).
RoutePlan PlanRoutes(int slot, const CardRoutes& routes, const std::array<std::uint32_t, kPairsPerCard>& routeSets,
                     const std::string& defaultSink, std::uint32_t outputsNode, const RegistryMirror& registry,
                     RouteBook& book, EngineClock::time_point now);

}  // namespace vcard
