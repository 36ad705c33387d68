// The card's shape in the audio graph: stable node names by slot, the driver's device names as
// descriptions, channel positions, and a link for every port of the processing node.
#include <gtest/gtest.h>

#include <set>

#include "vcard/service/card_dsp.h"
#include "vcard/service/card_graph.h"

namespace vcard::test {
namespace {

TEST(CardGraph, NodesAreNamedBySlotAndDescribedAsTheDriverNamesTheDevices) {
  // Card in slot 2, the driver's first card (slot 1 unplugged).
  const CardGraph graph = CardGraphOf(1, 0);
  struct Expected {
    std::size_t index;
    const char* name;
    const char* description;
    const char* mediaClass;
    std::size_t channels;
  };
  const Expected expected[] = {
      {0, "zelto_card2_play_12", "Zelto Analog Playback 1-2", "Audio/Sink", 2},
      {3, "zelto_card2_play_78", "Zelto Analog Playback 7-8", "Audio/Sink", 2},
      {4, "zelto_card2_play_spdif", "Zelto S/PDIF Playback I", "Audio/Sink", 2},
      {5, "zelto_card2_inputs", "Zelto card 2 inputs", "Audio/Sink", 20},
      {6, "zelto_card2_rec_12", "Zelto Analog Record 1-2", "Audio/Source/Virtual", 2},
      {10, "zelto_card2_rec_spdif", "Zelto S/PDIF Record I", "Audio/Source/Virtual", 2},
      {11, "zelto_card2_outputs", "Zelto card 2 outputs", "Audio/Source/Virtual", 10},
      {12, "zelto_card2_clock", "Zelto card 2 clock", "Audio/Sink/Internal", 1},
  };
  ASSERT_EQ(graph.nodes.size(), 13u);
  for (const Expected& e : expected) {
    const GraphNode& node = graph.nodes[e.index];
    EXPECT_EQ(node.name, e.name);
    EXPECT_EQ(node.description, e.description);
    EXPECT_EQ(node.mediaClass, e.mediaClass);
    EXPECT_EQ(node.positions.size(), e.channels) << e.name;
  }
  EXPECT_EQ(graph.nodes[0].positions, (std::vector<std::string>{"FL", "FR"}));
  EXPECT_EQ(graph.nodes[5].positions.back(), "AUX19");
  EXPECT_EQ(graph.dspName, "zelto_card2_dsp");
  // Only the clock sink may drive the card's cycle ahead of the other null sinks.
  for (const GraphNode& node : graph.nodes) EXPECT_EQ(node.driverPriority, node.name == "zelto_card2_clock" ? 1 : 0);
  EXPECT_EQ(CardGraphOf(3, 3).nodes[6].description, "Zelto Analog Record 25-26");
}

TEST(CardGraph, EveryProcessingPortHasOneLinkInTheProcessingOrder) {
  const CardGraph graph = CardGraphOf(0, 0);
  ASSERT_EQ(graph.dspInputs.size(), static_cast<std::size_t>(kDeviceChannels + kInputJacks));
  // Record devices, output jacks, then the clock sink's silence.
  ASSERT_EQ(graph.dspOutputs.size(), static_cast<std::size_t>(kDeviceChannels + kOutputJacks + 1));
  EXPECT_EQ(graph.dspOutputs.back(), kClockPort);
  std::set<std::string> ports;
  for (const GraphLink& link : graph.links) {
    const auto& list = link.intoDsp ? graph.dspInputs : graph.dspOutputs;
    EXPECT_EQ(list.at(link.index), link.dspPort);
    EXPECT_TRUE(ports.insert(link.dspPort).second) << link.dspPort;
  }
  EXPECT_EQ(ports.size(), graph.dspInputs.size() + graph.dspOutputs.size());
  // The processing reads its buffers by these places: playback pairs, then the jacks in order.
  EXPECT_EQ(graph.dspInputs[1], "play_12_FR");
  EXPECT_EQ(graph.dspInputs[kDeviceChannels + kJackMic], "in_mic_1");
  EXPECT_EQ(graph.dspOutputs[kDeviceChannels + 8], "out_spdif_left");
}

// The processing node's jack ports say what they are, in patchbays and to JACK clients.
TEST(CardGraph, TheProcessingNodesJackPortsCarryTheJacksNames) {
  const CardGraph graph = CardGraphOf(0, 0);
  const std::pair<const char*, const char*> ports[] = {
      {"in_line_1", "line 1"},        {"in_line_8", "line 8"},          {"in_mic_1", "mic 1"},
      {"in_mic_8", "mic 8"},          {"in_cd_left", "CD left"},        {"in_cd_right", "CD right"},
      {"in_spdif_in_left", "S/PDIF in left"}, {"in_spdif_in_right", "S/PDIF in right"},
      {"out_1", "out 1"},             {"out_8", "out 8"},               {"out_spdif_left", "S/PDIF out left"},
      {"out_spdif_right", "S/PDIF out right"},
  };
  for (const auto& [port, alias] : ports) {
    ASSERT_TRUE(graph.dspAliases.count(port)) << port;
    EXPECT_EQ(graph.dspAliases.at(port), alias);
  }
  EXPECT_EQ(graph.dspAliases.size(), static_cast<std::size_t>(kInputJacks + kOutputJacks));
  // In the jacks' order: mic 1 is the ninth channel of the inputs node.
  for (const GraphLink& link : graph.links) {
    if (link.dspPort == "in_mic_1") EXPECT_EQ(link.channel, "AUX8");
    if (link.dspPort == "out_spdif_left") EXPECT_EQ(link.channel, "AUX8");
  }
}

}  // namespace
}  // namespace vcard::test
