#include "host/win/locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include "host/win/files_internal.h"

namespace win::host {
namespace {

constexpr std::chrono::milliseconds kDefaultBound{10000};
std::atomic<long long> boundMs{kDefaultBound.count()};

}  // namespace

std::chrono::milliseconds LockWaitBound() { return std::chrono::milliseconds(boundMs.load()); }

void SetLockWaitBound(std::chrono::milliseconds bound) {
  boundMs = bound.count() > 0 ? bound.count() : kDefaultBound.count();
}

bool FlockWithin(int fd, int operation) {
  // The first try is the common case: nobody else holds the lock. Then short naps, growing, so a
  // lock held for a moment costs little delay and one held for ever little processor time.
  const auto deadline = std::chrono::steady_clock::now() + LockWaitBound();
  auto nap = std::chrono::microseconds(100);
  for (;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return false;
    if (std::chrono::steady_clock::now() >= deadline) {
      errno = EWOULDBLOCK;
      return false;
    }
    std::this_thread::sleep_for(nap);
    nap = std::min<std::chrono::microseconds>(nap * 2, std::chrono::milliseconds(20));
  }
}

LockFile::LockFile(const std::filesystem::path& path, int operation) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    error_ = detail::ErrorFromErrno(errno);
    return;
  }
  locked_ = FlockWithin(fd_, operation);
  if (!locked_) error_ = errno == EWOULDBLOCK ? ERROR_LOCK_VIOLATION : detail::ErrorFromErrno(errno);
}

LockFile::~LockFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace win::host
