// What becomes of a card's nodes as cards are plugged and unplugged: made when the card comes,
// removed when it goes, and left alone while other cards come and go.
#include <gtest/gtest.h>

#include "vcard/service/node_plan.h"

namespace vcard::test {
namespace {

TEST(NodePlan, EachCardsNodesFollowItsOwnPresenceOnly) {
  struct Case {
    const char* what;
    int slot;
    CardNodesState state;
    bool present;
    bool remove;
    const char* madeWith;  // the description of the card's first playback node, or null: nothing made
    const char* event;
  };
  const Case cases[] = {
      {"plugged in", 1, {false, false}, true, false, "Zelto Analog Playback 9-10", ""},
      {"as it was", 1, {true, false}, true, false, nullptr, ""},
      // Another card unplugged or plugged in, before it or after it: the card's nodes, and so the
      // streams and links on them, stay as they are.
      {"another card came or went", 2, {true, false}, true, false, nullptr, ""},
      // Named by its slot even while a card before it is absent: no two nodes share a name when
      // that card comes back.
      {"plugged in while the cards before it are absent", 2, {false, false}, true, false,
       "Zelto Analog Playback 17-18", ""},
      {"unplugged", 2, {true, false}, false, true, nullptr, "card 3 unplugged: its nodes removed"},
      {"absent and unwanted", 3, {false, false}, false, false, nullptr, ""},
      {"handed unreadable memory", 0, {true, true}, true, true, "Zelto Analog Playback 1-2",
       "card 1: the server handed a port memory that cannot be read; nodes made again"},
      {"handed unreadable memory, then unplugged", 0, {true, true}, false, true, nullptr,
       "card 1: the server handed a port memory that cannot be read; nodes made again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NodeStep step = PlanNodes(c.slot, c.state, c.present);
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
