/*
 * Forks a child to run a test body under an alarm and folds how it ended into one integer: its
 * exit code, or 128 plus the signal. RunOnSmallFileSystem first gives the child its own mount
 * namespace with a tmpfs, and reports a failed setup through a reserved exit code that the parent
 * turns into -1.
 */
#include "support/child_process.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <exception>

namespace zelto::test {
namespace {

// A body that itself answers 98 also reads as -1.
constexpr int kNoMount = 98;

int Wait(pid_t child) {
  int status = 0;
  // Retries until waitpid succeeds, as after a signal interrupts it.
  while (::waitpid(child, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

[[noreturn]] void RunBody(const std::function<int()>& body, std::chrono::seconds bound) {
  ::alarm(static_cast<unsigned>(bound.count()));
  int code = 99;
  try {
    code = body();
  } catch (...) {
  }
  ::_exit(code);
}

}  // namespace

int RunInChild(const std::function<int()>& body, std::chrono::seconds bound) {
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) RunBody(body, bound);
  return Wait(child);
}

std::string DescribeChildEnd(int code) {
  if (code < 128) return "exit " + std::to_string(code);
  return "signal " + std::to_string(code - 128) + " (" + ::strsignal(code - 128) + ")";
}

int RunOnSmallFileSystem(const std::string& mountPoint, std::size_t bytes, const std::function<int()>& body,
                         std::chrono::seconds bound) {
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    // A private mount namespace: the tmpfs goes away with the child, whatever happens.
    std::string size = "size=" + std::to_string(bytes);
    // Marking / private recursively keeps the tmpfs from propagating to the parent's namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, size.c_str()) != 0) {
      ::_exit(kNoMount);
    }
    RunBody(body, bound);
  }
  int code = Wait(child);
  return code == kNoMount ? -1 : code;
}

}  // namespace zelto::test
