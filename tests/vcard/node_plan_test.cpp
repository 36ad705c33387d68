// What becomes of a card's nodes as cards are plugged and unplugged: kept, removed, or made again
// with the descriptions of the card's new driver number.
#include <gtest/gtest.h>

#include "vcard/service/node_plan.h"

namespace vcard::test {
namespace {

TEST(NodePlan, EachCardsNodesFollowItsPresenceAndDriverNumber) {
  struct Case {
    const char* what;
    int slot;
    CardNodesState state;
    int wanted;
    bool remove;
    const char* madeWith;  // the description of the card's first playback node, or null: nothing made
    const char* event;
  };
  const Case cases[] = {
      {"plugged in", 1, {false, -1, false}, 1, false, "Zelto Analog Playback 9-10", ""},
      {"as it was", 1, {true, 1, false}, 1, false, nullptr, ""},
      {"a card before it unplugged", 1, {true, 1, false}, 0, true, "Zelto Analog Playback 1-2", ""},
      {"a card before it plugged in", 2, {true, 0, false}, 1, true, "Zelto Analog Playback 9-10", ""},
      {"unplugged", 2, {true, 2, false}, -1, true, nullptr, "card 3 unplugged: its nodes removed"},
      {"absent and unwanted", 3, {false, -1, false}, -1, false, nullptr, ""},
      {"handed unreadable memory", 0, {true, 0, true}, 0, true, "Zelto Analog Playback 1-2",
       "card 1: the server handed a port memory that cannot be read; nodes made again"},
      {"handed unreadable memory, then unplugged", 0, {true, 0, true}, -1, true, nullptr,
       "card 1: the server handed a port memory that cannot be read; nodes made again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NodeStep step = PlanNodes(c.slot, c.state, c.wanted);
    EXPECT_EQ(step.remove, c.remove);
    EXPECT_EQ(step.event, c.event);
    ASSERT_EQ(step.make.has_value(), c.madeWith != nullptr);
    if (!step.make) continue;
    EXPECT_EQ(step.make->nodes[0].name, "zelto_card" + std::to_string(c.slot + 1) + "_play_12");
    EXPECT_EQ(step.make->nodes[0].description, c.madeWith);
  }
}

}  // namespace
}  // namespace vcard::test
