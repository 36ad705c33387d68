#include "host/win/gui/display_platform.h"

#include <cstdlib>

namespace win::host {
namespace {

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::string ChosenDisplayPlatform(const char* qpaPlatform, const char* display, const char* waylandDisplay) {
  if (Set(qpaPlatform)) return {};
  if (Set(display) && Set(waylandDisplay)) return "xcb";
  // A compositor alone: its native platform, whatever Qt would take by default (X11, failing).
  if (Set(waylandDisplay)) return "wayland";
  return {};
}

void ChooseDisplayPlatform() {
  const std::string platform =
      ChosenDisplayPlatform(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
  if (!platform.empty()) setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
}

}  // namespace win::host
