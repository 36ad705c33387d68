/*
 * Applies the link planner's rules to one card. PlanLinks walks the card graph's links and turns
 * each end into a bound node id and a registry port id. It then checks the card's LinkBook to
 * decide whether the link is made now, counted as refused, held back by a removal back-off, or
 * left as it stands. Afterwards it drops answered records of port pairs the card no longer needs,
 * sets the plan's wake time, and reads the registry for fed input jacks and recorded pairs.
 * ForgetPort keeps the book's three maps in step when a port leaves.
 */
#include "vcard/service/link_plan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "vcard/protocol/device_names.h"
#include "vcard/service/card_dsp.h"

namespace vcard {
namespace {

// Bounds of the removal back-off, which doubles from the first value to the longest.
constexpr auto kFirstBackOff = std::chrono::milliseconds(100);
constexpr auto kLongestBackOff = std::chrono::seconds(2);

// Slots count from 0 and names from 1, so slot 0 is "card 1".
std::string CardName(int slot) { return "card " + std::to_string(slot + 1); }

// Writes the link in the direction its sound flows: a link into the processing node reads
// "node:channel -> dsp:port".
std::string LinkName(const CardGraph& graph, const GraphLink& link) {
  const std::string node = link.node + ":" + link.channel;
  const std::string dsp = graph.dspName + ":" + link.dspPort;
  return link.intoDsp ? node + " -> " + dsp : dsp + " -> " + node;
}

// One decimal place, so 400 ms prints as "0.4 s".
std::string Seconds(EngineClock::duration duration) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(duration).count());
  return text;
}

// Keeps the earliest time: an unset wake takes `at`, and a set one only ever moves earlier.
void WakeBy(std::optional<EngineClock::time_point>& wake, EngineClock::time_point at) {
  if (!wake || at < *wake) wake = at;
}

}  // namespace

// Matches either end of the pair, so a port's links go whether the port was their output or their
// input; erasing a record destroys it through its unique_ptr.
void LinkBook::ForgetPort(std::uint32_t port) {
  auto onPort = [port](const auto& entry) { return entry.first.first == port || entry.first.second == port; };
  std::erase_if(links, onPort);
  std::erase_if(refusals, onPort);
  std::erase_if(removals, onPort);
}

// Counts only records that still hold the next links back, as LinkRecord::InFlight decides.
int LinkBook::InFlight(EngineClock::time_point now) const {
  return static_cast<int>(
      std::count_if(links.begin(), links.end(), [now](const auto& entry) { return entry.second->InFlight(now); }));
}

void LinkBook::Clear() {
  links.clear();
  refusals.clear();
  removals.clear();
}

// Each removal after the first doubles the wait: count 1 gives 100 ms, 2 gives 200 ms, 3 gives 400
// ms, 4 gives 800 ms, 5 gives 1.6 s, and 6 or more gives 2 s (the loop reaches 3.2 s and std::min
// trims it). The loop stops at the cap, so large counts cannot overflow, and a count of 0 gives
// 100 ms.
EngineClock::duration RemovalBackOff(int count) {
  EngineClock::duration backOff = kFirstBackOff;
  for (int i = 1; i < count && backOff < kLongestBackOff; ++i) backOff *= 2;
  return std::min<EngineClock::duration>(backOff, kLongestBackOff);
}

LinkPlan PlanLinks(int slot, const CardGraph& graph, const CardNodeIds& ids, const RegistryMirror& registry,
                   LinkBook& book, EngineClock::time_point now, int& room) {
  LinkPlan plan;
  // Finds the node by name in the graph's order and returns the id at the same index; kNoId when
  // the name is absent, unbound, or past the end of ids.
  auto idOf = [&](const std::string& name) {
    for (std::size_t i = 0; i < graph.nodes.size() && i < ids.nodes.size(); ++i) {
      if (graph.nodes[i].name == name) return ids.nodes[i];
    }
    return kNoId;
  };
  // Port pairs the graph still wants; the cleanup after the loop keeps only these.
  std::set<PortPair> needed;
  for (const GraphLink& link : graph.links) {
    const std::uint32_t node = idOf(link.node);
    // Until both the processing node and this node are bound, the link waits for a later plan.
    if (ids.dsp == kNoId || node == kNoId) continue;
    const std::uint32_t nodePort = registry.FindPort(node, link.intoDsp, "", link.channel);
    // The two ends are looked up with opposite values of intoDsp: the node's port by channel, the
    // processing node's by port name.
    const std::uint32_t dspPort = registry.FindPort(ids.dsp, !link.intoDsp, link.dspPort, "");
    if (nodePort == kNoId || dspPort == kNoId) continue;
    // Orders the ends output first: into the processing node the card's node is the output,
    // otherwise the processing node is.
    const LinkToMake wanted = link.intoDsp ? LinkToMake{node, nodePort, ids.dsp, dspPort}
                                           : LinkToMake{ids.dsp, dspPort, node, nodePort};
    const PortPair ports{wanted.outPort, wanted.inPort};
    needed.insert(ports);
    if (auto booked = book.links.find(ports); booked != book.links.end()) {
      const LinkRecord& record = *booked->second;
      if (record.refused) {
        // The refusal count lives outside the record, so it survives the erase below; tries 1 and
        // 2 report "tried again", and try 3 (kLinkAttempts) reports giving up.
        const int tries = ++book.refusals[ports];
        plan.events.push_back(CardName(slot) + ": the server refused the link " + LinkName(graph, link) +
                              (record.reason.empty() ? "" : " (" + record.reason + ")") +
                              (tries >= kLinkAttempts ? "; given up after " + std::to_string(tries) + " tries"
                                                      : "; tried again"));
      } else if (record.removed && !record.exists) {
        LinkRemovals& removals = book.removals[ports];
        ++removals.count;
        // With count 1 the link waits 100 ms before it is made again.
        removals.again = now + RemovalBackOff(removals.count);
        plan.events.push_back(CardName(slot) + ": the link " + LinkName(graph, link) +
                              " was removed by another client; made again in " +
                              Seconds(RemovalBackOff(removals.count)));
      } else if (!record.exists) {
        continue;  // asked for, or standing
      }
      book.links.erase(booked);
    }
    // Given up until ForgetPort drops the count, when one of the two ports goes.
    if (auto refused = book.refusals.find(ports); refused != book.refusals.end() && refused->second >= kLinkAttempts) {
      continue;
    }
    // Still in its back-off: the plan wakes when it ends, so the link is made again without any
    // change in the graph.
    if (auto removed = book.removals.find(ports); removed != book.removals.end() && now < removed->second.again) {
      WakeBy(plan.wake, removed->second.again);
      continue;
    }
    // Another client's link between these ports counts as made. With no room left the link waits
    // for a later plan, after in-flight links settle or time out.
    if (registry.Linked(wanted.outPort, wanted.inPort) || room <= 0) continue;
    plan.make.push_back(wanted);
    --room;
    // Wakes when this link stops holding others back, even if it never settles.
    WakeBy(plan.wake, now + kLinkSettleBound);
  }
  // Answered records of ports the card no longer joins go quietly; those in flight set the wake.
  std::erase_if(book.links, [&needed](const auto& entry) {
    const LinkRecord& record = *entry.second;
    return !needed.count(entry.first) && (record.refused || record.removed || record.exists);
  });
  for (const auto& [ports, record] : book.links) {
    // Each record in flight wakes the plan at its settle bound, when InFlight turns false and
    // frees room.
    if (record->InFlight(now)) WakeBy(plan.wake, record->made + kLinkSettleBound);
  }

  // Graph facts: a link into the input jacks from anything is a real source on that jack; a link
  // out of a record device is somebody recording it.
  const std::uint32_t jacks = idOf(InputJacksNode(slot));
  std::uint32_t records[kPairsPerCard];
  for (int pair = 0; pair < kPairsPerCard; ++pair) records[pair] = idOf(RecordNode(slot, pair));
  for (const auto& [id, link] : registry.links) {
    if (jacks != kNoId && link.inNode == jacks) {
      auto port = registry.ports.find(link.inPort);
      // Only channels starting with "AUX" count, and the number after it is the jack index: "AUX3"
      // sets bit 3, and indices outside 0 to kInputJacks-1 set nothing.
      if (port != registry.ports.end() && port->second.channel.rfind("AUX", 0) == 0) {
        const int index = std::atoi(port->second.channel.c_str() + 3);
        if (index >= 0 && index < kInputJacks) plan.linkedJacks |= 1u << index;
      }
    }
    for (int pair = 0; pair < kPairsPerCard; ++pair) {
      // Any link out of a pair's record node sets that pair's bit, whoever made the link.
      if (records[pair] != kNoId && link.outNode == records[pair]) plan.recordedPairs |= 1u << pair;
    }
  }
  return plan;
}

}  // namespace vcard
