#pragma once
// Children started by the host, each with a reaper thread: Linux leaves a zombie behind every
// child nobody waits for, while on Windows a process simply goes away. The reaper waits for its
// child without reaping it first (waitid WNOWAIT), then reaps it under the child's lock, so a
// TerminateProcess that holds the lock never signals a pid that was already reused.
#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "host/win/types.h"

namespace win::host {

class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  pid_t Pid() const { return pid_; }
  // Waits for the end, at most for the given time (none: without bound); true when it ended.
  bool Wait(std::optional<DWORD> milliseconds);
  std::optional<DWORD> ExitCode();  // none while running
  bool Terminate(UINT exitCode);    // false when it has already ended

  // Starts the reaper thread; throws std::system_error when no thread can be made.
  static void Watch(const std::shared_ptr<Child>& child);

 private:
  void Reap();
  const pid_t pid_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool exited_ = false;
  DWORD exitCode_ = 0;
  std::optional<UINT> terminatedWith_;
};

// The process handles given out by ShellExecuteExA.
HANDLE AddProcessHandle(std::shared_ptr<Child> child);
std::shared_ptr<Child> FindProcessHandle(HANDLE handle);
bool RemoveProcessHandle(HANDLE handle);

}  // namespace win::host
