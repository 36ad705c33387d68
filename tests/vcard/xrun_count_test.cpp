// Counting the cycles the graph ran without the card, on made-up clocks: a cycle the card missed
// counts once the graph has settled, a late one or one after a move to another clock or rate does
// not.
#include <gtest/gtest.h>

#include <vector>

#include "vcard/service/xrun_count.h"

namespace vcard::test {
namespace {

constexpr std::uint32_t kFrames = 1024;
constexpr std::uint32_t kRate = 48000;
// Cycles in the settling time after a start or a move, and a few more.
constexpr int kSettleCycles = XrunCount::kSettleSeconds * kRate / kFrames + 1;

// Something that happens to the clock before a cycle.
struct Happening {
  int cycle;
  enum { Skip, NewClock, NewRate, Restart } what;
};

TEST(XrunCount, OnlyCyclesLostAfterTheGraphSettledCount) {
  struct Case {
    const char* what;
    std::vector<Happening> happenings;
    int xruns;
  };
  const Case cases[] = {
      {"running on its own", {}, 0},
      {"a cycle skipped while the nodes settle", {{10, Happening::Skip}}, 0},
      {"a cycle skipped after", {{kSettleCycles + 5, Happening::Skip}}, 1},
      {"three cycles skipped apart", {{150, Happening::Skip}, {160, Happening::Skip}, {170, Happening::Skip}}, 3},
      {"moved to another clock", {{150, Happening::NewClock}}, 0},
      {"the new clock's position moving on for a while", {{150, Happening::NewClock}, {155, Happening::Skip},
                                                           {150 + kSettleCycles - 2, Happening::Skip}}, 0},
      {"a cycle skipped once the new clock settled", {{150, Happening::NewClock},
                                                       {150 + kSettleCycles + 2, Happening::Skip}}, 1},
      {"a forced rate", {{150, Happening::NewRate}, {152, Happening::Skip}}, 0},
      {"nodes made again", {{150, Happening::Restart}, {152, Happening::Skip}}, 0},
  };
  for (const Case& c : cases) {
    XrunCount count;
    std::uint32_t clock = 7, rate = kRate;
    std::uint64_t position = 123456;
    int xruns = 0;
    for (int cycle = 0; cycle < 400; ++cycle) {
      bool fresh = cycle == 0;
      for (const Happening& h : c.happenings) {
        if (h.cycle != cycle) continue;
        if (h.what == Happening::Skip) position += kFrames;
        if (h.what == Happening::NewClock) clock = 8, position = 99;  // another driver's position
        if (h.what == Happening::NewRate) rate = 96000, position += 3 * kFrames;
        if (h.what == Happening::Restart) fresh = true, position += 50 * kFrames;
      }
      xruns += count.Cycle(fresh, clock, rate, position, kFrames);
      position += kFrames;
    }
    EXPECT_EQ(xruns, c.xruns) << c.what;
  }
}

}  // namespace
}  // namespace vcard::test
