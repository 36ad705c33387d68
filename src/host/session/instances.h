#pragma once
// One of each program a host. A program that the session starts (a Run value at logon, a user's
// start through "open") is recorded in run/: its process id and the moment that process started,
// which tell it from a later process given the same id. Starting the program again while it runs
// asks the running one to show itself (its icon's double click) instead of starting a second. The
// check and the start are made under the host's start lock, so two sessions starting at the same
// moment start each program once.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "host/win/locks.h"

namespace session {

// How long a session waits for the start lock: longer than any start takes (a card service that
// comes up slowly, a program that is still starting when it is asked to show itself).
inline constexpr std::chrono::seconds kStartLockWait{60};
// How long a second start waits for the running program to show itself: a program that has just
// been started needs up to this long before it listens; one that runs longer than that and does
// not listen has no window to show, and is given kShowAnswerMs (what a busy program needs to
// answer).
inline constexpr int kShowWaitMs = 10000;
inline constexpr int kShowAnswerMs = 3000;

// The host's start lock (run/start.lock), held for the object's lifetime; taken within the host's
// lock bound, which the session program sets to kStartLockWait.
class StartLock {
 public:
  StartLock();
  bool Locked() const { return lock_.Locked(); }

 private:
  win::host::LockFile lock_;
};

// The name under which a program file is recorded: its file name, its letters folded to lower case.
std::string InstanceKey(const std::filesystem::path& programFile);

// The process of the program recorded under `key`, while that very process still runs.
std::optional<pid_t> RunningInstance(const std::string& key);

// How long to wait for process `pid` to show itself, by its age (see kShowWaitMs).
int ShowWaitFor(pid_t pid);

// Records `pid` as the process of the program under `key` (the session's own process id when it
// becomes the program). False when the record cannot be written.
bool RecordInstance(const std::string& key, pid_t pid);

}  // namespace session
