// The sending side of device-change broadcasts.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "host/win/broadcast.h"
#include "host/win/broadcast_wire.h"
#include "host/win/paths.h"
#include "host/win/show_request.h"

namespace win::host {
namespace {

namespace fs = std::filesystem;
using namespace broadcast;

bool ProcessIsGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Connects to one listener and hands it the frame; -1 when it cannot be reached. A socket whose
// process is gone is left over from a crash and removed.
int Deliver(const fs::path& socketPath, pid_t pid, const Frame& frame) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string& path = socketPath.native();
  if (path.size() >= sizeof(addr.sun_path)) return -1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
    // Refused: nobody listens (the process died, or has not started listening yet). A full
    // backlog (EAGAIN) means a listener too busy to answer: it counts as agreeing, like a hung one.
    if (errno == ECONNREFUSED && ProcessIsGone(pid)) unlink(path.c_str());
    close(fd);
    return -1;
  }
  // A fresh socket's buffer takes the small frame whole.
  if (send(fd, &frame, sizeof(frame), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(frame))) {
    close(fd);
    return -1;
  }
  return fd;
}

// Collects the answers until all have come or the time is up; true when any listener refused.
bool AnyRefused(std::vector<pollfd>& waiting, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool refused = false;
  while (!waiting.empty()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    int ready = poll(waiting.data(), waiting.size(), static_cast<int>(left));
    if (ready < 0 && errno != EINTR) break;
    for (auto it = waiting.begin(); it != waiting.end();) {
      if (it->revents == 0) {
        ++it;
        continue;
      }
      // One byte answers; end of file (the listener died mid-way) counts as agreeing.
      char answer = kAgree;
      if (recv(it->fd, &answer, 1, 0) == 1 && answer == kDeny) refused = true;
      close(it->fd);
      it = waiting.erase(it);
    }
  }
  for (pollfd& p : waiting) close(p.fd);  // no answer in time: agreeing
  return refused;
}

// Waits for one listener's one-byte answer until the deadline; the byte, or nothing.
std::optional<char> AnswerBy(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd wait{fd, POLLIN, 0};
    int ready = poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char answer = 0;
    if (recv(fd, &answer, 1, 0) == 1) return answer;
    return std::nullopt;
  }
}

}  // namespace

ShowAnswer RequestShow(pid_t pid, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const fs::path socket = SocketDir() / SocketName(pid);
  const Frame frame{kShowMagic, 0, DEV_BROADCAST_DEVNODE{}};
  for (;;) {
    if (ProcessIsGone(pid)) return ShowAnswer::Gone;
    // A program that has just been started may not listen yet: try again until the time is up.
    if (int fd = Deliver(socket, pid, frame); fd >= 0) {
      std::optional<char> answer = AnswerBy(fd, deadline);
      close(fd);
      if (answer) return *answer == kShown ? ShowAnswer::Shown : ShowAnswer::NothingShown;
    }
    if (Clock::now() >= deadline) return ShowAnswer::NoAnswer;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool BroadcastDeviceChange(WPARAM event, DWORD devnode, int timeoutMs) {
  Frame frame{kFrameMagic, static_cast<std::uint32_t>(event),
              DEV_BROADCAST_DEVNODE{sizeof(DEV_BROADCAST_DEVNODE), DBT_DEVTYP_DEVNODE, 0, devnode}};
  // Every listener gets the frame first, then all answers are awaited together: the whole
  // broadcast takes at most one timeout, however many programs hang.
  std::vector<pollfd> waiting;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(SocketDir(), ec)) {
    std::optional<pid_t> pid = PidOfSocketName(entry.path().filename().native());
    if (!pid || *pid == getpid()) continue;
    int fd = Deliver(entry.path(), *pid, frame);
    if (fd >= 0) waiting.push_back(pollfd{fd, POLLIN, 0});
  }
  bool refused = AnyRefused(waiting, timeoutMs);
  // Only a query can be refused; the other events are notices.
  return !(refused && event == DBT_DEVICEQUERYREMOVE);
}

}  // namespace win::host
