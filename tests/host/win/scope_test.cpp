/*
 * Checks that FlagScope sets a bool for the life of a scope and puts back the value it had before
 * on every way out, including an exception and nested scopes, and that ScopeExit runs its callable
 * exactly once whether the scope ends normally or by a throw.
 */
#include "host/win/scope.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using win::host::FlagScope;
using win::host::ScopeExit;

TEST(FlagScope, GivesTheFlagItsValueAndRestoresTheOneBeforeAlsoWhenRaised) {
  struct Case {
    bool before;
    bool during;
  };
  // All four pairs of before and during values are tried, so a scope that reset the flag to a
  // fixed value instead of the earlier one would fail on at least one case.
  for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}, Case{false, false}}) {
    bool flag = c.before;
    try {
      const FlagScope scope(flag, c.during);
      EXPECT_EQ(flag, c.during);
      throw std::runtime_error("handler raised");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(flag, c.before) << "before " << c.before << ", during " << c.during;
  }
}

TEST(FlagScope, NestedScopesUnwindInTurn) {
  bool busy = false;
  {
    // Given only the flag, FlagScope is expected to set it to true, as the checks inside both
    // scopes show.
    const FlagScope outer(busy);
    {
      const FlagScope inner(busy);
      EXPECT_TRUE(busy);
    }
    EXPECT_TRUE(busy) << "the inner scope must not clear what the outer one set";
  }
  EXPECT_FALSE(busy);
}

TEST(ScopeExit, RunsOnceOnEveryWayOut) {
  int runs = 0;
  { const ScopeExit done([&runs] { ++runs; }); }
  EXPECT_EQ(runs, 1);
  try {
    const ScopeExit done([&runs] { ++runs; });
    throw std::runtime_error("raised");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(runs, 2);
}

}  // namespace
