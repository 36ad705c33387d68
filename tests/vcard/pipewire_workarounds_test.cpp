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

// The real-time module comes from client-rt.conf up to 1.3.80 and from the default client.conf from
// 1.3.81 on, where client-rt.conf is deprecated.
TEST(PipeWireWorkarounds, TheRealtimeConfigurationFollowsTheLibrarysVersion) {
  struct Case {
    const char* version;
    const char* config;
  };
  const Case cases[] = {{"0.3.65", "client-rt.conf"}, {"1.0.5", "client-rt.conf"}, {"1.2.7", "client-rt.conf"},
                        {"1.3.80", "client-rt.conf"}, {"1.3.81", "client.conf"},    {"1.4.0", "client.conf"},
                        {"1.6.2", "client.conf"},     {"2.0.0", "client.conf"},     {"1.3", "client-rt.conf"},
                        {"", "client-rt.conf"},       {nullptr, "client-rt.conf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version ? c.version : "no version");
    EXPECT_STREQ(RealtimeClientConfig(c.version), c.config);
  }
}

}  // namespace
}  // namespace vcard::test
