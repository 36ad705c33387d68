/*
 * The tool's side of the card service. It checks whether the service is alive by connecting and
 * sending a default request. To start the service it forks and execs its own binary as `vcard
 * serve` and polls until that answers. To stop it, it sends a Shutdown request and then polls the
 * service's exclusive lock in run/ until the lock is free. The driver wait polls an exclusive
 * flock on the driver's module file in the same way.
 */
#include "vcard/service/service_control.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "host/win/paths.h"

namespace vcard {
namespace {

constexpr auto kLimit = std::chrono::seconds(10);
constexpr auto kPollStep = std::chrono::milliseconds(5);

// A missing lock file counts as free. A successful exclusive, non-blocking flock means no service
// holds the lock, and closing the descriptor releases it again.
bool ServiceLockFree() {
  const std::filesystem::path lockPath = win::host::RunDir() / "vcard.lock";
  int fd = open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return true;
  bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

}  // namespace

bool Request(const RequestHeader& request, const std::vector<std::uint8_t>& payload, Answer& answer,
             std::string* error) {
  Client client;
  if (client.Connect(ServiceSocketPath()) && client.Call(request, payload, answer)) return true;
  *error = "the card service is not running";
  return false;
}

bool ServiceRunning() {
  Client client;
  Answer answer;
  // A default RequestHeader serves as a ping, and any answer counts as running.
  return client.Connect(ServiceSocketPath()) && client.Call(RequestHeader{}, {}, answer);
}

bool StartService(std::string* error) {
  if (ServiceRunning()) return true;
  char self[4096];
  // readlink writes no terminating zero, so one byte is kept free for the zero written below.
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    *error = "cannot find the vcard program";
    return false;
  }
  self[length] = 0;
  const std::filesystem::path log = win::host::RunDir() / "vcard.log";
  pid_t child = fork();
  if (child < 0) {
    *error = "cannot start the card service";
    return false;
  }
  if (child == 0) {
    // The child starts its own session, away from the caller's terminal.
    setsid();
    int in = open("/dev/null", O_RDONLY);
    // Files in run/ are never reached through a link: one planted there would take the log.
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0600);
    if (in >= 0) dup2(in, 0);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    execl(self, "vcard", "serve", static_cast<char*>(nullptr));
    // _exit skips the atexit handlers inherited from the parent. 127 marks the failed exec.
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ServiceRunning()) return true;
    int status;
    // A child that has already exited is reaped here and reported instead of being waited on until
    // the deadline.
    if (waitpid(child, &status, WNOHANG) == child) {
      *error = "the card service ended at once; see " + log.string();
      return false;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  *error = "the card service did not answer within 10 s; see " + log.string();
  return false;
}

bool StopService(std::string* error) {
  RequestHeader request;
  request.op = Op::Shutdown;
  Answer answer;
  Client client;
  // A failed connection or a missing answer is taken to mean the service is already stopped.
  if (!client.Connect(ServiceSocketPath()) || !client.Call(request, {}, answer)) return true;  // not running
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    // The answer to Shutdown arrives before the service has ended. Only a free lock shows that the
    // process has let go of its files.
    if (ServiceLockFree()) return true;
    std::this_thread::sleep_for(kPollStep);
  }
  *error = "the card service did not end within 10 s";
  return false;
}

bool WaitUntilDriverFree(std::chrono::milliseconds bound, const std::vector<pid_t>& letting) {
  const std::filesystem::path module = win::host::MapPath(win::host::SystemDirectory() + "\\Zelto.DRV");
  // Programs that use the module hold a shared lock on it; an exclusive one is free once they let go.
  auto free = [&] {
    const int fd = open(module.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return true;
    const bool unlocked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return unlocked;
  };
  auto anyLeft = [&] {
    // kill with signal 0 only probes. Any error other than ESRCH, such as EPERM, counts as still
    // running.
    return std::any_of(letting.begin(), letting.end(), [](pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; });
  };
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // With an empty `letting`, anyLeft is false and no waiting happens at all.
  while (!free() && anyLeft() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The module is checked again, so the ending of every `letting` process alone never yields true.
  return free();
}

}  // namespace vcard
