/*
 * Starts dbus-daemon as a child that leads its own process group, then polls until its socket file
 * appears. On destruction the whole group gets SIGTERM, with SIGKILL after five seconds. Failures
 * leave a message in problem_ instead of throwing.
 */
#include "support/session_bus.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace zelto::test {
namespace {
constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
}

PrivateSessionBus::PrivateSessionBus(const std::filesystem::path& folder) {
  if (access(kDaemon, X_OK) != 0) {
    problem_ = std::string(kDaemon) + " is not installed (scripts/deps installs dbus-daemon)";
    return;
  }
  const std::filesystem::path socket = folder / "session-bus";
  // A stale socket from an earlier run would end the wait below before the new daemon listens.
  std::filesystem::remove(socket);
  address_ = "unix:path=" + socket.string();
  const std::string listen = "--address=" + address_;
  group_ = fork();
  if (group_ == 0) {
    setpgid(0, 0);  // its own group: the services it starts on demand join it
    execl(kDaemon, kDaemon, "--session", "--nofork", "--nopidfile", listen.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (group_ < 0) {
    problem_ = "cannot fork the bus daemon";
    return;
  }
  // Set in the parent as well, so the group exists before kill(-group_) whichever process runs
  // first.
  setpgid(group_, group_);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(socket)) {
    int status = 0;
    // A child that has already exited is reaped here and group_ is cleared, so the destructor
    // signals nothing.
    if (waitpid(group_, &status, WNOHANG) == group_) {
      group_ = -1;
      problem_ = "the bus daemon ended at once";
      return;
    }
    if (std::chrono::steady_clock::now() > end) {
      problem_ = "the bus daemon made no socket within 10 s";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

PrivateSessionBus::~PrivateSessionBus() {
  if (group_ <= 0) return;
  kill(-group_, SIGTERM);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (waitpid(group_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(-group_, SIGKILL);
      waitpid(group_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(-group_, SIGKILL);  // what the bus started on demand ends with it
}

}  // namespace zelto::test
