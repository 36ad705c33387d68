// The model of the input pairs that the analog input and input monitor windows share: records
// kept in the driver-shared block, and listeners told of a change by the other window only.
#include "mixer/input_pairs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "mixer_fixture.h"

namespace mixer::test {
namespace {

using InputPairsTest = MixerTest;

TEST_F(InputPairsTest, RecordsAreKeptPerPairInTheBlockTheCardAnswersInto) {
  TInputPairs pairs;
  pairs.AllocateBlock();
  ASSERT_NE(pairs.Address(0), 0u);
  EXPECT_EQ(pairs.Address(15), pairs.Address(0) + 4 * 15);
  pairs.Store(15, TPairState{skCD, 1, skCD, 3});
  pairs.Store(0, TPairState{skMic, 0, skLine, 0});
  EXPECT_EQ(pairs.Record(15), (TPairState{skCD, 1, skCD, 3}));
  EXPECT_EQ(pairs.Record(0), (TPairState{skMic, 0, skLine, 0}));
  EXPECT_EQ(pairs.Record(1), TPairState{});
  EXPECT_EQ(pairs.Record(20), TPairState{}) << "a pair beyond the block reads as zero";

  pairs.FreeBlock();
  EXPECT_EQ(pairs.Address(0), 0u);
  EXPECT_EQ(pairs.Record(15), TPairState{});
  pairs.Store(15, TPairState{skCD, 1, skCD, 3});
  EXPECT_EQ(pairs.Record(15), TPairState{}) << "without the input window's block a record goes nowhere";
}

TEST_F(InputPairsTest, AChangeIsToldToTheOtherListenersWhileTheyListen) {
  TInputPairs pairs;
  const int inputs = 0;
  std::vector<int> told;
  {
    const TPairListening monitors(pairs, &told, [&told](int pair) { told.push_back(pair); });
    pairs.Changed(3, &inputs);
    pairs.Changed(4, &told);  // its own change
    EXPECT_EQ(told, std::vector<int>{3});
  }
  pairs.Changed(5, &inputs);
  EXPECT_EQ(told, std::vector<int>{3}) << "a listener that is gone hears nothing";
}

TEST_F(InputPairsTest, AListenerThatStopsWhileAnotherIsToldHearsNothingMore) {
  TInputPairs pairs;
  const int inputs = 0;
  std::vector<std::string> told;
  std::optional<TPairListening> second;
  // The first listener's window closes the second's while it is told.
  const TPairListening first(pairs, &told, [&](int) {
    told.push_back("first");
    second.reset();
  });
  second.emplace(pairs, &second, [&](int) { told.push_back("second"); });
  pairs.Changed(1, &inputs);
  EXPECT_EQ(told, std::vector<std::string>{"first"});
}

}  // namespace
}  // namespace mixer::test
