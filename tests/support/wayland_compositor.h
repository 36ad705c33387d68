#pragma once
// A real Wayland desktop for tests: the compositor weston on its headless back end, with a socket
// of its own in a folder of the test, stopped with the object. Programs reach it through
// WaylandDisplay() as WAYLAND_DISPLAY (an absolute path, so their XDG_RUNTIME_DIR stays theirs).
// When it cannot start, Ready() is false and Problem() says why.
#include <filesystem>
#include <memory>
#include <string>

#include "support/spawned_process.h"

namespace zelto::test {

class WaylandCompositor {
 public:
  // Starts weston with its runtime folder in `folder` and waits, bounded, for its socket.
  explicit WaylandCompositor(const std::filesystem::path& folder);
  ~WaylandCompositor();
  WaylandCompositor(const WaylandCompositor&) = delete;
  WaylandCompositor& operator=(const WaylandCompositor&) = delete;

  bool Ready() const { return problem_.empty(); }
  const std::string& Problem() const { return problem_; }
  // The compositor's socket, for WAYLAND_DISPLAY.
  const std::string& WaylandDisplay() const { return display_; }

 private:
  std::unique_ptr<SpawnedProcess> weston_;
  std::string display_;
  std::string problem_;
};

}  // namespace zelto::test
