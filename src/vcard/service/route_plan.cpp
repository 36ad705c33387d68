/*
 * PlanRoutes takes each of the card's output pairs in turn and works out which links that pair
 * should have. It clears the pair's hand-off and refusal count when the route or its set count
 * changed. It then resolves the target name to a node and its input ports and builds the wanted
 * links. Next it goes through the links the pair made before and sorts them into refused, removed,
 * retired or standing. Last, it asks to make each wanted link that is neither in the book nor
 * already in the registry. The RouteBook is the only state kept from one call to the next, and
 * plan.wake asks for another call while a removal waits to be judged.
 */
#include "vcard/service/route_plan.h"

#include <algorithm>
#include <set>

namespace vcard {
namespace {

// Slots count from zero, so slot 0 is shown as "card 1".
std::string CardName(int slot) { return "card " + std::to_string(slot + 1); }

// Keeps the earliest of the wake times asked for.
void WakeBy(std::optional<EngineClock::time_point>& wake, EngineClock::time_point at) {
  if (!wake || at < *wake) wake = at;
}

bool OwnNode(const std::string& name, int slot) {
  // rfind at position 0 is a prefix test. The trailing underscore keeps slot 0's "zelto_card1_"
  // from matching a "zelto_card10_" node.
  return name.rfind("zelto_card" + std::to_string(slot + 1) + "_", 0) == 0;
}

// The target's input ports for a pair's two channels: FL and FR, else its first two inputs, a
// mono target's one input twice; empty when it has none.
std::vector<std::uint32_t> TargetInputs(const RegistryMirror& registry, std::uint32_t node) {
  std::vector<std::uint32_t> inputs;
  std::uint32_t left = kNoId, right = kNoId;
  for (const auto& [id, port] : registry.ports) {
    if (port.node != node || port.output) continue;
    inputs.push_back(id);
    if (port.channel == "FL") left = id;
    if (port.channel == "FR") right = id;
  }
  // FL and FR win even when other inputs come before them in id order.
  if (left != kNoId && right != kNoId) return {left, right};
  // A mono target gets the same port for both channels.
  if (inputs.size() == 1) return {inputs[0], inputs[0]};
  if (inputs.size() >= 2) return {inputs[0], inputs[1]};
  return {};
}

}  // namespace

void RouteBook::ForgetLinks() {
  for (PairRouting& pair : pairs) {
    pair.links.clear();
    pair.removedSeen.clear();
  }
}

std::string SinkNameOfMetadata(const std::string& value) {
  // {"name":"alsa_output.pci-0000_00_1f.3.analog-stereo"}: node names hold no quotes.
  const auto key = value.find("\"name\"");
  if (key == std::string::npos) return "";
  // The offset 6 is the length of "name" with its quotes.
  const auto colon = value.find(':', key + 6);
  // A missing colon or quote carries npos forward, so the check on close covers all three.
  const auto open = colon == std::string::npos ? colon : value.find('"', colon + 1);
  const auto close = open == std::string::npos ? open : value.find('"', open + 1);
  if (close == std::string::npos) return "";
  // Only blanks may sit between the colon and the opening quote. Anything else, such as a null
  // value, gives "".
  for (auto i = colon + 1; i < open; ++i) {
    if (value[i] != ' ' && value[i] != '\t') return "";
  }
  return value.substr(open + 1, close - open - 1);
}

RoutePlan PlanRoutes(int slot, const CardRoutes& routes, const std::array<std::uint32_t, kPairsPerCard>& routeSets,
                     const std::string& defaultSink, std::uint32_t outputsNode, const RegistryMirror& registry,
                     RouteBook& book, EngineClock::time_point now) {
  RoutePlan plan;
  for (int p = 0; p < kPairsPerCard; ++p) {
    PairRouting& pair = book.pairs[p];
    const std::string pairName = "output " + OutputPairName(p);
    // A route set again, even to what it was, is the user handing the pair back.
    if (pair.routeSets != routeSets[p] || pair.route != routes[p]) {
      pair.routeSets = routeSets[p];
      pair.route = routes[p];
      pair.leftToUser = false;
      pair.refusals = 0;
    }

    // The target's name, when there is one to link to.
    std::string target;
    // Any default sink whose name starts with "zelto_card" belongs to some card and is skipped. An
    // empty target wants no links.
    if (routes[p].to == OutputRoute::To::DefaultSink && defaultSink.rfind("zelto_card", 0) != 0) target = defaultSink;
    if (routes[p].to == OutputRoute::To::Node && !OwnNode(routes[p].node, slot)) target = routes[p].node;

    // The links the route wants, by their ports.
    std::map<PortPair, LinkToMake> wanted;
    const std::uint32_t targetNode = target.empty() ? kNoId : registry.FindNode(target);
    if (outputsNode != kNoId && targetNode != kNoId) {
      const std::vector<std::uint32_t> inputs = TargetInputs(registry, targetNode);
      // TargetInputs returns either none or two ports, so this guard also protects
      // inputs[channel].
      for (int channel = 0; channel < 2 && !inputs.empty(); ++channel) {
        const std::uint32_t out =
            registry.FindPort(outputsNode, true, "", "AUX" + std::to_string(2 * p + channel));
        if (out != kNoId) wanted[{out, inputs[channel]}] = {outputsNode, out, targetNode, inputs[channel]};
      }
    }

    // What became of the links made before.
    for (auto it = pair.links.begin(); it != pair.links.end();) {
      const PortPair ports = it->first;
      const LinkRecord& record = *it->second;
      // Each plan counts the refusal once and erases the record below, so the link may be asked
      // for again until refusals reaches kLinkAttempts.
      if (record.refused) {
        ++pair.refusals;
        plan.events.push_back(CardName(slot) + ": the server refused the link of " + pairName + " to " +
                              (target.empty() ? "its target" : target) +
                              (record.reason.empty() ? "" : " (" + record.reason + ")") +
                              (pair.refusals >= kLinkAttempts ? "; given up" : "; tried again"));
      } else if (record.removed && !record.exists) {
        // emplace keeps the first time the removal was seen. A later plan inside kRemovalJudged
        // only waits and sets the wake.
        auto seen = pair.removedSeen.emplace(ports, now).first;
        if (now - seen->second < kRemovalJudged) {
          WakeBy(plan.wake, seen->second + kRemovalJudged);
          ++it;
          continue;
        }
        pair.removedSeen.erase(seen);
        // When a port is gone the target left the graph, so the link just leaves the book and the
        // pair stays in the engine's hands.
        const bool portsStand = registry.ports.count(ports.first) && registry.ports.count(ports.second);
        if (portsStand && !pair.leftToUser) {
          pair.leftToUser = true;
          plan.events.push_back(CardName(slot) + ": a link of " + pairName +
                                " was removed by another client; the pair is left as it is until its route is set again");
        }
      } else if (!record.exists && !pair.leftToUser && !wanted.count(ports)) {
        // The record goes into plan.retired and out of the book in the same step.
        plan.retired.emplace_back(p, ports);  // the route or its target changed
      } else if (!record.exists || wanted.count(ports)) {
        // Records that fail this test fall through and are erased without a retired entry.
        ++it;  // standing (or another client's identical link, as good as ours)
        continue;
      }
      it = pair.links.erase(it);
    }

    // A pair left to the user or out of attempts still had its records sorted above; it only gets
    // no new links.
    if (pair.leftToUser || pair.refusals >= kLinkAttempts) continue;
    for (const auto& [ports, link] : wanted) {
      // Neither a link already in the book nor any client's identical link in the registry is
      // asked for again.
      if (pair.links.count(ports) || registry.Linked(ports.first, ports.second)) continue;
      plan.make.push_back({p, link});
    }
  }
  return plan;
}

}  // namespace vcard
