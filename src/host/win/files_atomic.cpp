// Atomic replacement of a file, and the shared lock that marks a file as in use.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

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

// The temporary files of a target are named "<target>.~<pid>-<count>".
std::string TemporaryPrefix(const fs::path& target) { return target.filename().native() + ".~"; }

// The writer's process id in a temporary file's name; 0 when the name is not one of ours.
pid_t WriterOf(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return 0;
  auto digits = [](std::string_view t) { return t.find_first_not_of("0123456789") == std::string_view::npos; };
  if (!digits(name.substr(0, dash)) || !digits(name.substr(dash + 1)) || dash > 9) return 0;
  return static_cast<pid_t>(std::stol(std::string(name.substr(0, dash))));
}

// A writer killed between creating its temporary file and the rename leaves the file behind;
// the next write of the same target removes it once that process is gone. Temporary files of
// live writers, this process's included, are theirs.
void RemoveStaleTemporaries(const fs::path& target) {
  DIR* dir = ::opendir(target.parent_path().c_str());
  if (!dir) return;
  const std::string prefix = TemporaryPrefix(target);
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t writer = WriterOf(entry->d_name, prefix);
    if (writer <= 0 || writer == ::getpid()) continue;
    if (::kill(writer, 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// After the rename the folder holds the new entry; its fsync makes the rename itself durable.
// A file system that cannot sync a folder (EINVAL) has nothing to make durable.
int SyncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return err;
}

// A fresh name beside the target; the open with O_EXCL makes a clash with anyone else harmless.
int CreateTemporary(const fs::path& target, std::string& name) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = (target.parent_path() / TemporaryPrefix(target)).native() + std::to_string(::getpid()) + "-" +
           std::to_string(counter++);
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

  RemoveStaleTemporaries(hostPath);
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
    // The new file is in place and is what every reader gets from now on, so the write is done:
    // reporting it failed would leave callers' cached copies disagreeing with the file. Only its
    // durability is in doubt (the rename may not survive a power cut): that goes to the log.
    if (int err = SyncFolder(parent)) {
      std::fprintf(stderr, "zelto host: %s was written, but its folder could not be synced (%s); the change may not survive a power cut\n",
                   hostPath.c_str(), std::strerror(err));
    }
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
