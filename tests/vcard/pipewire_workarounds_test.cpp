// The workarounds of one libpipewire series are chosen by the library's version, all together.
#include <gtest/gtest.h>

#include "vcard/service/pipewire_workarounds.h"

namespace vcard::test {
namespace {

TEST(PipeWireWorkarounds, TheFaultySeriesGetsThemAllANewerLibraryNone) {
  struct Case {
    const char* version;
    bool workarounds;
  };
  const Case cases[] = {{"0.3.48", true}, {"0.3.65", true}, {"0.3.85", true}, {"1.0.0", false},
                        {"1.4.2", false}, {"", true},       {nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version ? c.version : "no version");
    const LibraryWorkarounds w = WorkaroundsFor(c.version);
    EXPECT_EQ(w.ownDspConnection, c.workarounds);
    EXPECT_EQ(w.checkBufferMemory, c.workarounds);
    EXPECT_EQ(w.linksInFlight < 100, c.workarounds) << w.linksInFlight;
  }
}

}  // namespace
}  // namespace vcard::test
