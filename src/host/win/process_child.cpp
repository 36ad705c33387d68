#include "host/win/process_child.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <thread>

namespace win::host {

bool Child::Wait(std::optional<DWORD> milliseconds) {
  std::unique_lock lock(mutex_);
  if (!milliseconds) {
    ended_.wait(lock, [this] { return exited_; });
    return true;
  }
  return ended_.wait_for(lock, std::chrono::milliseconds(*milliseconds), [this] { return exited_; });
}

std::optional<DWORD> Child::ExitCode() {
  std::lock_guard lock(mutex_);
  return exited_ ? std::optional<DWORD>(exitCode_) : std::nullopt;
}

bool Child::Terminate(UINT exitCode) {
  std::lock_guard lock(mutex_);
  if (exited_) return false;
  terminatedWith_ = exitCode;
  kill(pid_, SIGKILL);
  return true;
}

void Child::Watch(const std::shared_ptr<Child>& child) {
  // The thread owns a reference, so a child whose handle was closed is still reaped.
  std::thread([child] { child->Reap(); }).detach();
}

void Child::Reap() {
  siginfo_t info{};
  int rc;
  do {
    rc = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
  } while (rc != 0 && errno == EINTR);
  std::lock_guard lock(mutex_);
  int status = 0;
  // ECHILD: someone else reaped it (SIGCHLD ignored, or a waitpid(-1) elsewhere); it has ended.
  bool reaped = rc == 0 && waitpid(pid_, &status, 0) == pid_;
  if (terminatedWith_) {
    exitCode_ = *terminatedWith_;
  } else if (reaped && WIFEXITED(status)) {
    exitCode_ = static_cast<DWORD>(WEXITSTATUS(status));
  } else if (reaped && WIFSIGNALED(status)) {
    exitCode_ = static_cast<DWORD>(128 + WTERMSIG(status));  // as a POSIX shell reports it
  } else {
    exitCode_ = 1;
  }
  exited_ = true;
  ended_.notify_all();
}

namespace {

struct HandleTable {
  std::mutex mutex;
  std::map<HANDLE, std::shared_ptr<Child>> children;
  HANDLE next = 0x50000004;  // apart from the small numbers of other handle kinds
};

HandleTable& Table() {
  static auto* table = new HandleTable;  // never destroyed: reapers may outlive main()
  return *table;
}

}  // namespace

HANDLE AddProcessHandle(std::shared_ptr<Child> child) {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  HANDLE handle = table.next;
  table.next += 4;
  table.children.emplace(handle, std::move(child));
  return handle;
}

std::shared_ptr<Child> FindProcessHandle(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.children.find(handle);
  return it == table.children.end() ? nullptr : it->second;
}

bool RemoveProcessHandle(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  return table.children.erase(handle) > 0;
}

}  // namespace win::host
