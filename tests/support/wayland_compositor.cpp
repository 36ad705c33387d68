/*
 * Starts weston on its headless back end with a private 0700 runtime folder inside the test's
 * folder, logging to weston.log there. It then polls every 20 ms until the socket file appears,
 * and fails if weston ends first or 20 s pass. On success the socket's absolute path becomes
 * display_. Any failure leaves the reason in problem_ and display_ empty.
 */
#include "support/wayland_compositor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace zelto::test {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr const char* kWeston = "/usr/bin/weston";
constexpr const char* kSocketName = "wayland-test";

}  // namespace

WaylandCompositor::WaylandCompositor(const std::filesystem::path& folder) {
  if (access(kWeston, X_OK) != 0) {
    problem_ = std::string(kWeston) + " is not installed (scripts/deps installs weston)";
    return;
  }
  // Wayland wants its runtime folder to be the user's alone.
  const std::filesystem::path runtime = folder / "wayland-runtime";
  std::filesystem::create_directories(runtime);
  chmod(runtime.c_str(), 0700);
  const std::filesystem::path socket = runtime / kSocketName;
  const std::string log = (folder / "weston.log").string();
  // weston gets the private folder as XDG_RUNTIME_DIR, which is where it creates the socket named
  // by --socket, the same file the loop below waits for.
  weston_ = std::make_unique<SpawnedProcess>(
      std::vector<std::string>{kWeston, "--backend=headless-backend.so", std::string("--socket=") + kSocketName,
                               "--idle-time=0", "--width=1024", "--height=768"},
      EnvironmentWith({"XDG_RUNTIME_DIR=" + runtime.string()}, {"WAYLAND_DISPLAY", "DISPLAY"}), log);
  if (!weston_->Started()) {
    problem_ = "weston cannot be started";
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (!std::filesystem::exists(socket)) {
    // A zero wait only checks whether weston has already ended, so a crash ends the wait at once
    // instead of after the full 20 s.
    if (weston_->WaitForExit(std::chrono::milliseconds(0))) {
      problem_ = "weston ended at once (its log: " + log + ")";
      return;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      problem_ = "weston made no socket within 20 s (its log: " + log + ")";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  display_ = socket.string();
}

WaylandCompositor::~WaylandCompositor() = default;

}  // namespace zelto::test
