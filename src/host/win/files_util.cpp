/*
 * Translates POSIX failures into Windows error codes and reads regular files without ever blocking
 * on a FIFO or device. OpenRegularFile opens non-blocking, checks the type with fstat, then clears
 * O_NONBLOCK; ReadWholeFile builds on it. Failures close the descriptor and keep the first errno
 * for callers.
 */
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "host/win/files_internal.h"

namespace win::host::detail {

// Any errno not listed becomes ERROR_CANTWRITE.
DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_CANTWRITE;
  }
}

FileStamp StampOf(const char* hostPath) {
  struct stat st;
  if (::stat(hostPath, &st) != 0) return {};
  // Seconds and nanoseconds fold into one count: 2 s and 5 ns give 2000000005. A failed stat
  // returns a default stamp, so every missing file compares equal.
  return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

int OpenRegularFile(const char* hostPath) {
  // Without O_NONBLOCK the open of a FIFO waits for a writer that may never come.
  int fd = ::open(hostPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    err = EACCES;
  } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    err = errno;
  }
  if (err != 0) {
    ::close(fd);
    // Restored after close, which could otherwise overwrite errno.
    errno = err;
    return -1;
  }
  return fd;
}

bool ReadWholeFile(const char* hostPath, std::string& bytes) {
  bytes.clear();
  int fd = OpenRegularFile(hostPath);
  if (fd < 0) return false;
  char chunk[65536];
  for (;;) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    // An interrupted read is retried rather than reported.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int err = errno;
      ::close(fd);
      errno = err;
      return false;
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

}  // namespace win::host::detail
