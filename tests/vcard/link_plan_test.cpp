// The link planner on tables of what the registry shows and what was tried: which of a card's
// links are made, when, and what the status hears of it. No server: each case runs in
// microseconds, with the time handed in.
#include <gtest/gtest.h>

#include <climits>

#include "vcard/service/card_dsp.h"
#include "vcard/service/link_plan.h"

namespace vcard::test {
namespace {

using namespace std::chrono_literals;

constexpr int kSlot = 0;
constexpr std::uint32_t kFirstNode = 100, kDsp = 200;

// One card as the server shows it: its nodes bound to kFirstNode..., its processing node to kDsp,
// and every port its links need, node port and processing port side by side.
struct CardOnServer {
  CardOnServer() {
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) ids.nodes.push_back(kFirstNode + static_cast<std::uint32_t>(i));
    ids.dsp = kDsp;
    for (std::size_t i = 0; i < graph.links.size(); ++i) AddPorts(i, NodeId(graph.links[i].node));
  }
  std::uint32_t NodeId(const std::string& name) const {
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
      if (graph.nodes[i].name == name) return ids.nodes[i];
    }
    return kNoId;
  }
  static std::uint32_t NodePort(std::size_t link) { return 1000 + 2 * static_cast<std::uint32_t>(link); }
  static std::uint32_t DspPort(std::size_t link) { return 1001 + 2 * static_cast<std::uint32_t>(link); }
  void AddPorts(std::size_t i, std::uint32_t node) {
    const GraphLink& link = graph.links[i];
    registry.ports[NodePort(i)] = {node, link.intoDsp, "", link.channel};
    registry.ports[DspPort(i)] = {kDsp, !link.intoDsp, link.dspPort, ""};
  }
  PortPair Ports(std::size_t i) const {
    return graph.links[i].intoDsp ? PortPair{NodePort(i), DspPort(i)} : PortPair{DspPort(i), NodePort(i)};
  }
  // Plans at `now` and books what the plan makes, as the engine does.
  LinkPlan Plan() {
    LinkPlan plan = PlanLinks(kSlot, graph, ids, registry, book, now, room);
    for (const LinkToMake& link : plan.make) {
      auto record = std::make_unique<LinkRecord>();
      record->made = now;
      book.links[{link.outPort, link.inPort}] = std::move(record);
    }
    return plan;
  }
  bool Makes(const LinkPlan& plan, std::size_t i) const {
    for (const LinkToMake& link : plan.make) {
      if (PortPair{link.outPort, link.inPort} == Ports(i)) return true;
    }
    return false;
  }
  // Every link made and settled.
  void Standing() {
    ASSERT_EQ(Plan().make.size(), graph.links.size());
    for (auto& [ports, record] : book.links) record->settled = true;
  }
  LinkRecord& Record(std::size_t i) { return *book.links.at(Ports(i)); }

  CardGraph graph = CardGraphOf(kSlot, 0);
  CardNodeIds ids;
  RegistryMirror registry;
  LinkBook book;
  EngineClock::time_point now = EngineClock::time_point{} + 1h;
  int room = INT_MAX;
};

class LinkPlanTest : public ::testing::Test, public CardOnServer {};

TEST_F(LinkPlanTest, EveryLinkIsMadeOnceBetweenTheCardsOwnPorts) {
  const LinkPlan plan = Plan();
  ASSERT_EQ(plan.make.size(), graph.links.size());
  for (std::size_t i = 0; i < graph.links.size(); ++i) {
    const LinkToMake& link = plan.make[i];
    const std::uint32_t node = NodeId(graph.links[i].node);
    const LinkToMake expected = graph.links[i].intoDsp ? LinkToMake{node, NodePort(i), kDsp, DspPort(i)}
                                                       : LinkToMake{kDsp, DspPort(i), node, NodePort(i)};
    EXPECT_EQ(link, expected) << graph.links[i].dspPort;
  }
  EXPECT_TRUE(plan.events.empty());
  // Asked for, the links are not asked for again, in flight or standing.
  EXPECT_TRUE(Plan().make.empty());
  for (auto& [ports, record] : book.links) record->settled = true;
  now += 1h;
  EXPECT_TRUE(Plan().make.empty());
}

TEST_F(LinkPlanTest, NothingIsLinkedWhatTheServerDoesNotShowYet) {
  struct Case {
    const char* what;
    void (*change)(CardOnServer&);
    std::size_t made;
  };
  const Case cases[] = {
      {"processing node not bound", [](CardOnServer& t) { t.ids.dsp = kNoId; }, 0},
      {"the clock sink not bound", [](CardOnServer& t) { t.ids.nodes.back() = kNoId; }, 50},
      {"a processing port missing", [](CardOnServer& t) { t.registry.ports.erase(DspPort(0)); }, 50},
      {"the inputs' ports missing",
       [](CardOnServer& t) {
         for (std::size_t i = 0; i < t.graph.links.size(); ++i) {
           if (t.graph.links[i].node == InputJacksNode(kSlot)) t.registry.ports.erase(NodePort(i));
         }
       },
       51 - kInputJacks},
  };
  for (const Case& c : cases) {
    CardOnServer t;
    c.change(t);
    EXPECT_EQ(t.Plan().make.size(), c.made) << c.what;
  }
}

// What becomes of a standing link that the server answered otherwise, at once and later.
TEST_F(LinkPlanTest, AnsweredLinksAreMadeAgainAsTheirAnswerSays) {
  struct Case {
    const char* what;
    int refusedBefore;
    int removedBefore;
    void (*answer)(LinkRecord&);
    bool linkStandsElsewhere;  // the registry shows another client's link on the same ports
    bool atOnce;
    std::chrono::milliseconds later;  // made again by then (0: never)
    const char* event;
  };
  const Case cases[] = {
      {"refused", 0, 0, [](LinkRecord& r) { r.refused = true, r.reason = "no format"; }, false, true, 0ms,
       "card 1: the server refused the link zelto_card1_dsp:clock -> zelto_card1_clock:MONO (no format); tried again"},
      {"refused the third time", 2, 0, [](LinkRecord& r) { r.refused = true; }, false, false, 0ms,
       "given up after 3 tries"},
      {"refused then removed", 0, 0, [](LinkRecord& r) { r.refused = r.removed = true; }, false, true, 0ms,
       "tried again"},
      {"removed by another client", 0, 0, [](LinkRecord& r) { r.removed = true; }, false, false, 100ms,
       "card 1: the link zelto_card1_dsp:clock -> zelto_card1_clock:MONO was removed by another client; made again "
       "in 0.1 s"},
      {"removed after two refusals", 2, 0, [](LinkRecord& r) { r.removed = true; }, false, false, 100ms,
       "removed by another client"},
      {"removed the fifth time", 0, 4, [](LinkRecord& r) { r.removed = true; }, false, false, 1600ms,
       "made again in 1.6 s"},
      {"removed the twentieth time", 0, 19, [](LinkRecord& r) { r.removed = true; }, false, false, 2000ms,
       "made again in 2.0 s"},
      {"existing already", 0, 0, [](LinkRecord& r) { r.exists = true; }, true, false, 0ms, ""},
      {"existing already, then removed", 0, 0, [](LinkRecord& r) { r.exists = r.removed = true; }, true, false, 0ms,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardOnServer t;
    t.Standing();
    if (c.refusedBefore) t.book.refusals[t.Ports(0)] = c.refusedBefore;
    if (c.removedBefore) t.book.removals[t.Ports(0)] = {c.removedBefore, t.now};
    c.answer(t.Record(0));
    if (c.linkStandsElsewhere) t.registry.links[7] = {kDsp, t.Ports(0).first, t.ids.nodes.back(), t.Ports(0).second};
    LinkPlan plan = t.Plan();
    EXPECT_EQ(t.Makes(plan, 0), c.atOnce);
    EXPECT_EQ(plan.make.size(), c.atOnce ? 1u : 0u) << "only the answered link";
    if (*c.event) {
      ASSERT_EQ(plan.events.size(), 1u);
      EXPECT_NE(plan.events[0].find(c.event), std::string::npos) << plan.events[0];
    } else {
      EXPECT_TRUE(plan.events.empty());
    }
    if (c.later > 0ms) {
      ASSERT_TRUE(plan.wake.has_value());
      EXPECT_EQ(*plan.wake, t.now + c.later);
      t.now += c.later - 1ms;
      EXPECT_FALSE(t.Makes(t.Plan(), 0)) << "before its back-off ends";
      t.now += 1ms;
      EXPECT_TRUE(t.Makes(t.Plan(), 0)) << "once its back-off ends";
    } else if (!c.atOnce) {
      t.now += 1h;
      EXPECT_FALSE(t.Makes(t.Plan(), 0)) << "never";
    }
  }
}

// Another client (a patchbay) removes the same inner link again and again: each time it comes
// back, and each time the status says so.
TEST_F(LinkPlanTest, ALinkRemovedByAnotherClientComesBackEveryTime) {
  constexpr std::size_t kPlay12Left = 1;  // after the clock's link
  Standing();
  for (int removal = 1; removal <= 10; ++removal) {
    SCOPED_TRACE(removal);
    Record(kPlay12Left).removed = true;
    LinkPlan plan = Plan();
    ASSERT_EQ(plan.events.size(), 1u);
    EXPECT_NE(plan.events[0].find("zelto_card1_play_12:FL -> zelto_card1_dsp:play_12_FL was removed"),
              std::string::npos)
        << plan.events[0];
    ASSERT_TRUE(plan.wake.has_value());
    now = *plan.wake;
    plan = Plan();
    ASSERT_TRUE(Makes(plan, kPlay12Left));
    Record(kPlay12Left).settled = true;
  }
  EXPECT_EQ(book.refusals.count(Ports(kPlay12Left)), 0u) << "removals count as no refusal";
}

// Port ids are reused: a port that left the graph takes along everything booked on it, and a new
// port under its id is linked as the new port it is.
TEST_F(LinkPlanTest, APortIdUsedAgainIsLinkedAfresh) {
  struct Case {
    const char* what;
    void (*before)(CardOnServer&);
  };
  const Case cases[] = {
      {"standing link", [](CardOnServer&) {}},
      {"link given up after refusals", [](CardOnServer& t) { t.book.links.erase(t.Ports(5)), t.book.refusals[t.Ports(5)] = 3; }},
      {"link waiting out a back-off",
       [](CardOnServer& t) { t.book.links.erase(t.Ports(5)), t.book.removals[t.Ports(5)] = {6, t.now + 2s}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardOnServer t;
    t.Standing();
    c.before(t);
    ASSERT_FALSE(t.Makes(t.Plan(), 5));
    // The node's port goes (the node reconfigured) and another comes under the same id.
    const std::uint32_t port = NodePort(5);
    t.registry.ports.erase(port);
    t.book.ForgetPort(port);
    t.AddPorts(5, t.NodeId(t.graph.links[5].node));
    EXPECT_TRUE(t.Makes(t.Plan(), 5));
  }
}

// The library in use may mix up the descriptors of too many links settling at once: only so many
// are in flight across all cards, the next when one has its buffers or has had its time.
TEST_F(LinkPlanTest, LinksInFlightStayWithinTheRoomAcrossCards) {
  CardOnServer other;  // a second card, planned in the same round
  auto round = [&](int limit) {
    int room = limit - book.InFlight(now) - other.book.InFlight(now);
    this->room = room;
    const LinkPlan mine = Plan();
    other.room = this->room;
    other.now = now;
    const LinkPlan theirs = other.Plan();
    return std::make_pair(mine, theirs);
  };
  auto [first, firstOther] = round(4);
  EXPECT_EQ(first.make.size(), 4u);
  EXPECT_TRUE(firstOther.make.empty());
  ASSERT_TRUE(first.wake.has_value());
  EXPECT_EQ(*first.wake, now + kLinkSettleBound);

  now += 10ms;
  EXPECT_TRUE(round(4).first.make.empty()) << "all four still in flight";
  Record(0).settled = true;
  Record(1).removed = true;  // answered otherwise: holds nothing back either
  auto [second, secondOther] = round(4);
  EXPECT_EQ(second.make.size(), 2u);
  EXPECT_TRUE(secondOther.make.empty());

  // Links that never settle hold the rest back only for a while.
  now += kLinkSettleBound;
  auto [third, thirdOther] = round(4);
  EXPECT_EQ(third.make.size(), 4u);
  EXPECT_TRUE(thirdOther.make.empty());
  // Without a limit (a library without the fault) everything goes at once.
  EXPECT_EQ(round(INT_MAX).second.make.size(), graph.links.size());
}

// While a card is plugged again its old nodes may still be in the graph under the same names:
// only the nodes the card's proxies were bound to are linked and looked at.
TEST_F(LinkPlanTest, OfTwoNodesOfOneNameOnlyTheCardsOwnCounts) {
  // The old card's nodes, ids 300..., with ports 5000... of the same channels.
  const std::uint32_t oldJacks = 300 + 5;
  for (std::size_t i = 0; i < graph.links.size(); ++i) {
    registry.ports[5000 + static_cast<std::uint32_t>(i)] = {300 + static_cast<std::uint32_t>(i % graph.nodes.size()),
                                                          graph.links[i].intoDsp, "", graph.links[i].channel};
  }
  ASSERT_EQ(graph.nodes[5].name, InputJacksNode(kSlot));
  registry.ports[6000] = {oldJacks, false, "", "AUX4"};
  registry.links[1] = {77, 7700, oldJacks, 6000};  // somebody plays into the old inputs
  const LinkPlan plan = Plan();
  ASSERT_EQ(plan.make.size(), graph.links.size());
  for (std::size_t i = 0; i < graph.links.size(); ++i) EXPECT_TRUE(Makes(plan, i)) << i;
  EXPECT_EQ(plan.linkedJacks, 0u);
}

TEST_F(LinkPlanTest, JacksLinkedAndPairsRecordedAreWhatOtherClientsLinked) {
  const std::uint32_t jacks = NodeId(InputJacksNode(kSlot));
  std::size_t aux3 = 0;
  while (!(graph.links[aux3].node == InputJacksNode(kSlot) && graph.links[aux3].channel == "AUX3")) ++aux3;
  struct Case {
    const char* what;
    RegistryLink link;
    std::uint32_t jacks, recorded;
  };
  const Case cases[] = {
      {"a player into jack 4", {77, 7700, jacks, NodePort(aux3)}, 1u << 3, 0},
      {"a recorder of record pair 3-4", {NodeId(RecordNode(kSlot, 1)), 9000, 78, 7800}, 0, 1u << 1},
      {"a recorder of S/PDIF", {NodeId(RecordNode(kSlot, 4)), 9001, 78, 7801}, 0, 1u << 4},
      {"the card's own link into record 1-2", {kDsp, 1, NodeId(RecordNode(kSlot, 0)), 2}, 0, 0},
      {"a link into the processing node", {77, 7700, kDsp, DspPort(aux3)}, 0, 0},
  };
  for (const Case& c : cases) {
    registry.links = {{42, c.link}};
    const LinkPlan plan = PlanLinks(kSlot, graph, ids, registry, book, now, room);
    EXPECT_EQ(plan.linkedJacks, c.jacks) << c.what;
    EXPECT_EQ(plan.recordedPairs, c.recorded) << c.what;
  }
}

TEST(RemovalBackOff, DoublesFromATenthOfASecondToTwoSeconds) {
  const std::pair<int, std::chrono::milliseconds> cases[] = {{1, 100ms}, {2, 200ms}, {3, 400ms}, {4, 800ms},
                                                             {5, 1600ms}, {6, 2000ms}, {1000, 2000ms}};
  for (const auto& [count, backOff] : cases) EXPECT_EQ(RemovalBackOff(count), backOff) << count;
}

}  // namespace
}  // namespace vcard::test
