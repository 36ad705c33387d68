// Which display platform the host's programs take: X11 where XWayland stands beside a Wayland
// desktop (windows come back where their user left them), the user's own choice always.
#include <gtest/gtest.h>

#include "host/win/gui/display_platform.h"

namespace {

TEST(DisplayPlatformTest, X11IsTakenOverWaylandOnlyWhereBothAreThereAndTheUserChoseNothing) {
  struct Case {
    const char* qpa;
    const char* display;
    const char* wayland;
    const char* chosen;
  } cases[] = {
      {nullptr, ":0", "wayland-0", "xcb"},       // XWayland beside the compositor
      {"", ":0", "/run/user/1/wayland-0", "xcb"},  // set but empty counts as not set
      {nullptr, nullptr, "wayland-0", "wayland"},  // Wayland alone: a native client
      {nullptr, ":0", nullptr, ""},              // X11 alone: Qt takes it anyway
      {nullptr, ":0", "", ""},
      {nullptr, "", "wayland-0", "wayland"},
      {nullptr, nullptr, nullptr, ""},
      {"wayland", ":0", "wayland-0", ""},        // the user's choice wins
      {"offscreen", ":0", "wayland-0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.qpa ? c.qpa : "(unset)") + " " + (c.display ? c.display : "(unset)") + " " +
                 (c.wayland ? c.wayland : "(unset)"));
    EXPECT_EQ(win::host::ChosenDisplayPlatform(c.qpa, c.display, c.wayland), c.chosen);
  }
}

}  // namespace
