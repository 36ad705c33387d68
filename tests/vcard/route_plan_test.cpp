// The route planner on tables of what the registry shows: where a card's output pairs are linked,
// how the links follow the default sink, and that a link the user removed stays removed. No
// server: the time is handed in.
#include <gtest/gtest.h>

#include "vcard/service/route_plan.h"

namespace vcard::test {
namespace {

using namespace std::chrono_literals;

constexpr int kSlot = 0;
constexpr std::uint32_t kOutputs = 300, kSpeakers = 400, kHeadset = 500, kMono = 600, kAux = 650, kOwnSink = 700;

std::uint32_t OutPort(int channel) { return 3000 + static_cast<std::uint32_t>(channel); }

// Card 1's output jacks and a few sinks, as the server shows them.
struct Graph {
  Graph() {
    registry.nodes[kOutputs] = {"zelto_card1_outputs", "Audio/Source/Virtual"};
    for (int c = 0; c < 10; ++c) registry.ports[OutPort(c)] = {kOutputs, true, "", "AUX" + std::to_string(c)};
    AddSink(kSpeakers, "speakers", {"FL", "FR"});
    AddSink(kHeadset, "headset", {"FL", "FR"});
    AddSink(kMono, "mono", {"MONO"});
    AddSink(kAux, "interface", {"AUX0", "AUX1", "AUX2"});
    AddSink(kOwnSink, "zelto_card1_play_12", {"FL", "FR"});
    sets.fill(0);
  }
  void AddSink(std::uint32_t node, const std::string& name, const std::vector<std::string>& channels) {
    registry.nodes[node] = {name, "Audio/Sink"};
    for (std::size_t c = 0; c < channels.size(); ++c) {
      registry.ports[node * 10 + static_cast<std::uint32_t>(c)] = {node, false, "", channels[c]};
    }
  }
  void RemoveNode(std::uint32_t node) {
    registry.nodes.erase(node);
    std::erase_if(registry.ports, [node](const auto& entry) { return entry.second.node == node; });
  }
  // Plans at `now` and books what the plan makes, as the engine does.
  RoutePlan Plan() {
    RoutePlan plan = PlanRoutes(kSlot, routes, sets, defaultSink, kOutputs, registry, book, now);
    for (const RouteLink& made : plan.make) {
      auto record = std::make_unique<LinkRecord>();
      record->made = now;
      book.pairs[made.pair].links[{made.link.outPort, made.link.inPort}] = std::move(record);
    }
    return plan;
  }
  // Another client removes every standing link into `node` (the registry loses them too).
  void RemoveLinksInto(std::uint32_t node, bool onlyFirst = false) {
    for (PairRouting& pair : book.pairs) {
      for (auto& [ports, record] : pair.links) {
        if (registry.ports.count(ports.second) && registry.ports.at(ports.second).node == node) {
          record->removed = true;
          if (onlyFirst) return;
        }
      }
    }
  }

  CardRoutes routes = DefaultRoutes(kSlot);
  std::array<std::uint32_t, kPairsPerCard> sets;
  std::string defaultSink = "speakers";
  RegistryMirror registry;
  RouteBook book;
  EngineClock::time_point now = EngineClock::time_point{} + 1h;
};

LinkToMake Link(int channel, std::uint32_t node, std::uint32_t port) {
  return {kOutputs, OutPort(channel), node, port};
}

TEST(RoutePlan, EachRouteLinksItsPairToItsTarget) {
  struct Case {
    const char* what;
    int pair;
    OutputRoute route;
    const char* defaultSink;
    std::vector<LinkToMake> links;
  };
  const OutputRoute toDefault{OutputRoute::To::DefaultSink, ""};
  auto to = [](const char* node) { return OutputRoute{OutputRoute::To::Node, node}; };
  const Case cases[] = {
      {"outputs 1-2 to the default sink's FL and FR", 0, toDefault, "speakers",
       {Link(0, kSpeakers, 4000), Link(1, kSpeakers, 4001)}},
      {"S/PDIF out to a named sink", 4, to("headset"), "speakers", {Link(8, kHeadset, 5000), Link(9, kHeadset, 5001)}},
      {"outputs 3-4 to a mono sink: both channels into it", 1, to("mono"), "speakers",
       {Link(2, kMono, 6000), Link(3, kMono, 6000)}},
      {"a sink without FL/FR: its first two inputs", 3, to("interface"), "speakers",
       {Link(6, kAux, 6500), Link(7, kAux, 6501)}},
      {"nowhere", 0, OutputRoute{}, "speakers", {}},
      {"no default sink", 0, toDefault, "", {}},
      {"a default that is not in the graph", 0, toDefault, "gone", {}},
      {"a named sink not in the graph (yet)", 0, to("headset-later"), "speakers", {}},
      {"a default that is a card's own sink: it would feed itself", 0, toDefault, "zelto_card1_play_12", {}},
      {"the card's own sink named", 0, to("zelto_card1_play_12"), "speakers", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Graph graph;
    graph.routes = {};
    graph.routes[c.pair] = c.route;
    graph.defaultSink = c.defaultSink;
    std::vector<LinkToMake> made;
    for (const RouteLink& link : graph.Plan().make) {
      EXPECT_EQ(link.pair, c.pair);
      made.push_back(link.link);
    }
    EXPECT_EQ(made, c.links);
    // Booked, the links are not asked for again.
    EXPECT_TRUE(graph.Plan().make.empty());
  }
}

TEST(RoutePlan, ALinkThatAlreadyExistsIsNotMadeAgain) {
  Graph graph;
  graph.registry.links[1] = {kOutputs, OutPort(0), kSpeakers, 4000};
  const RoutePlan plan = graph.Plan();
  ASSERT_EQ(plan.make.size(), 1u);
  EXPECT_EQ(plan.make[0].link, Link(1, kSpeakers, 4001));
}

TEST(RoutePlan, TheLinksFollowTheDefaultSink) {
  Graph graph;
  ASSERT_EQ(graph.Plan().make.size(), 2u);
  graph.defaultSink = "headset";
  RoutePlan plan = graph.Plan();
  EXPECT_EQ((std::vector<std::pair<int, PortPair>>{{0, {OutPort(0), 4000}}, {0, {OutPort(1), 4001}}}), plan.retired);
  ASSERT_EQ(plan.make.size(), 2u);
  EXPECT_EQ(plan.make[0].link, Link(0, kHeadset, 5000));
  // Routed nowhere: taken down.
  graph.routes[0] = {};
  plan = graph.Plan();
  EXPECT_EQ(plan.retired.size(), 2u);
  EXPECT_TRUE(plan.make.empty());
  EXPECT_TRUE(graph.book.pairs[0].links.empty());
}

TEST(RoutePlan, ALinkTheUserRemovesStaysRemovedUntilTheRouteIsSetAgain) {
  Graph graph;
  ASSERT_EQ(graph.Plan().make.size(), 2u);
  graph.RemoveLinksInto(kSpeakers, /*onlyFirst=*/true);
  // Judged a moment later, when its ports still stand: the user's choice.
  RoutePlan plan = graph.Plan();
  EXPECT_TRUE(plan.make.empty());
  ASSERT_TRUE(plan.wake);
  EXPECT_EQ(*plan.wake, graph.now + kRemovalJudged);
  graph.now += kRemovalJudged;
  plan = graph.Plan();
  EXPECT_TRUE(plan.make.empty());
  ASSERT_EQ(plan.events.size(), 1u);
  EXPECT_EQ(plan.events[0], "card 1: a link of output 1-2 was removed by another client; "
                            "the pair is left as it is until its route is set again");
  // Hands off the pair: a new default neither moves its other link nor makes new ones.
  graph.defaultSink = "headset";
  plan = graph.Plan();
  EXPECT_TRUE(plan.make.empty());
  EXPECT_TRUE(plan.retired.empty());
  // The route set again (the same route): the service links the pair again.
  ++graph.sets[0];
  plan = graph.Plan();
  EXPECT_EQ(plan.retired.size(), 1u);  // the link left on the speakers
  EXPECT_EQ(plan.make.size(), 2u);
}

TEST(RoutePlan, ATargetThatLeavesTheGraphIsNoChoiceOfTheUsers) {
  Graph graph;
  graph.routes[0] = {OutputRoute::To::Node, "headset"};
  ASSERT_EQ(graph.Plan().make.size(), 2u);
  // The headset unplugged: its links go, and its ports right after.
  graph.RemoveLinksInto(kHeadset);
  graph.RemoveNode(kHeadset);
  EXPECT_TRUE(graph.Plan().make.empty());  // seen
  graph.now += kRemovalJudged;
  RoutePlan plan = graph.Plan();  // judged
  EXPECT_TRUE(plan.events.empty());
  EXPECT_TRUE(plan.make.empty());
  // Plugged back: linked again.
  graph.AddSink(kHeadset, "headset", {"FL", "FR"});
  EXPECT_EQ(graph.Plan().make.size(), 2u);
}

TEST(RoutePlan, RefusedLinksAreGivenUpAfterThreeTries) {
  Graph graph;
  for (int attempt = 1; attempt <= kLinkAttempts; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_EQ(graph.Plan().make.size(), attempt == 1 ? 2u : 1u);
    graph.book.pairs[0].links.begin()->second->refused = true;
  }
  const RoutePlan plan = graph.Plan();
  EXPECT_TRUE(plan.make.empty());
  ASSERT_FALSE(plan.events.empty());
  EXPECT_NE(plan.events.back().find("given up"), std::string::npos) << plan.events.back();
}

TEST(RoutePlan, TheDefaultSinkIsReadFromItsMetadataValue) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"name":"speakers"})", "speakers"},
      {R"({ "name": "alsa_output.pci-0000_00_1f.3.analog-stereo" })", "alsa_output.pci-0000_00_1f.3.analog-stereo"},
      {"", ""},
      {R"({"nam":"x"})", ""},
      {R"({"name":)", ""},
      {R"({"name": 3, "other": "x"})", ""},
  };
  for (const auto& [value, name] : cases) EXPECT_EQ(SinkNameOfMetadata(value), name) << value;
}

}  // namespace
}  // namespace vcard::test
