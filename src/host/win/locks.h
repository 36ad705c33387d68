#pragma once
// The host's locks between processes (flock on a file of run/ or on the shared file itself). Every
// wait is bounded: a lock that another process holds for ever, or a process that hangs while it
// holds one, ends the waiting call in an error (ERROR_LOCK_VIOLATION), never in a hang.
#include <chrono>
#include <filesystem>

#include "host/win/types.h"

namespace win::host {

// How long a call waits for a lock (10 s: far beyond any real operation under a lock).
std::chrono::milliseconds LockWaitBound();
// Tests shorten the bound; a zero or negative bound restores the default.
void SetLockWaitBound(std::chrono::milliseconds bound);

// Takes an flock (LOCK_SH or LOCK_EX) on an open file within the bound; false with errno set
// (EWOULDBLOCK when the bound passed).
bool FlockWithin(int fd, int operation);

// A lock file in run/, created for the user alone (0600), locked within the bound for the
// object's lifetime. Locked() tells whether it holds the lock.
class LockFile {
 public:
  LockFile(const std::filesystem::path& path, int operation);
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  bool Locked() const { return locked_; }
  // The Windows error of a lock not taken: ERROR_LOCK_VIOLATION when the bound passed.
  DWORD Error() const { return error_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
  DWORD error_ = ERROR_SUCCESS;
};

}  // namespace win::host
