// Atomic replacement of a file, and the shared lock that marks a file as in use.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "host/win/files.h"
#include "host/win/files_internal.h"
#include "host/win/locks.h"

namespace fs = std::filesystem;

namespace win::host {
namespace {

bool Refuse(DWORD* error, DWORD code) {
  if (error) *error = code;
  return false;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return true;
}

// A fresh name beside the target; the open with O_EXCL makes a clash with anyone else harmless.
int CreateTemporary(const fs::path& target, std::string& name) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = target.native() + ".~" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool WriteFileAtomically(const fs::path& hostPath, std::string_view bytes, DWORD* error) {
  struct stat st;
  bool exists = ::stat(hostPath.c_str(), &st) == 0;
  if (exists && (S_ISDIR(st.st_mode) || !detail::OwnerWritable(st))) return Refuse(error, ERROR_ACCESS_DENIED);
  struct stat folder;
  fs::path parent = hostPath.parent_path();
  if (::stat(parent.c_str(), &folder) != 0) return Refuse(error, ERROR_PATH_NOT_FOUND);
  if (!detail::OwnerWritable(folder)) return Refuse(error, ERROR_ACCESS_DENIED);

  std::string temporary;
  int fd = CreateTemporary(hostPath, temporary);
  if (fd < 0) return Refuse(error, detail::ErrorFromErrno(errno));
  bool written = (!exists || ::fchmod(fd, st.st_mode & 07777) == 0) && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    err = errno;
  }
  if (written && ::rename(temporary.c_str(), hostPath.c_str()) == 0) {
    if (error) *error = ERROR_SUCCESS;
    return true;
  }
  if (written) err = errno;
  ::unlink(temporary.c_str());
  return Refuse(error, detail::ErrorFromErrno(err));
}

FileInUseLock::FileInUseLock(const fs::path& hostPath) {
  fd_ = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // Bounded: a deletion holds its exclusive lock only for a moment; one held for ever is a hang.
  if (fd_ >= 0 && !FlockWithin(fd_, LOCK_SH)) {
    ::close(fd_);
    fd_ = -1;
  }
}

FileInUseLock::~FileInUseLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace win::host
