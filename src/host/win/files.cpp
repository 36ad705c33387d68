// File services on Windows paths. Root may write anything on Linux, so the read-only attribute
// (owner-write bit) and files in use (a shared flock) are checked here rather than by the kernel.
#include "host/win/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/win/files_internal.h"
#include "host/win/paths.h"

namespace fs = std::filesystem;

namespace win {
namespace {

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// ERROR_FILE_NOT_FOUND when only the file is missing, ERROR_PATH_NOT_FOUND when its folder is.
DWORD MissingError(const fs::path& hostPath) {
  struct stat st;
  bool folder = ::stat(hostPath.parent_path().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return folder ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

DWORD StatError(const fs::path& hostPath, int err) {
  return err == ENOENT || err == ENOTDIR ? MissingError(hostPath) : host::detail::ErrorFromErrno(err);
}

// Whether another open of the file holds a shared flock on it (FileInUseLock). On success the
// caller gets the descriptor that holds the exclusive lock, so nobody can take the file over
// between the check and what the caller does next.
DWORD LockExclusively(const fs::path& hostPath, int& fd) {
  fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return errno == ELOOP ? ERROR_SUCCESS : host::detail::ErrorFromErrno(errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    fd = -1;
    return err == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : host::detail::ErrorFromErrno(err);
  }
  return ERROR_SUCCESS;
}

void Unlock(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

DWORD GetFileAttributesA(const char* path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  fs::path hostPath = host::MapPath(path);
  struct stat st;
  if (::stat(hostPath.c_str(), &st) != 0) {
    SetLastError(StatError(hostPath, errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!host::detail::OwnerWritable(st)) attributes |= FILE_ATTRIBUTE_READONLY;
  if (hostPath.filename().native().starts_with('.')) attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes;
}

BOOL SetFileAttributesA(const char* path, DWORD attributes) {
  if (!path) return Fail(ERROR_INVALID_PARAMETER);
  fs::path hostPath = host::MapPath(path);
  struct stat st;
  if (::stat(hostPath.c_str(), &st) != 0) return Fail(StatError(hostPath, errno));
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & FILE_ATTRIBUTE_READONLY) ? mode & ~mode_t{0222} : mode | S_IWUSR;
  if (::chmod(hostPath.c_str(), mode) != 0) return Fail(host::detail::ErrorFromErrno(errno));
  return TRUE;
}

BOOL DeleteFileA(const char* path) {
  if (!path) return Fail(ERROR_INVALID_PARAMETER);
  fs::path hostPath = host::MapPath(path);
  struct stat st;
  if (::lstat(hostPath.c_str(), &st) != 0) return Fail(StatError(hostPath, errno));
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (!S_ISLNK(st.st_mode) && !host::detail::OwnerWritable(st)) return Fail(ERROR_ACCESS_DENIED);
  int fd = -1;
  if (DWORD error = LockExclusively(hostPath, fd)) return Fail(error);
  int result = ::unlink(hostPath.c_str());
  int err = errno;
  Unlock(fd);
  if (result != 0) return Fail(StatError(hostPath, err));
  return TRUE;
}

BOOL CreateDirectoryA(const char* path, void*) {
  if (!path) return Fail(ERROR_INVALID_PARAMETER);
  fs::path hostPath = host::MapPath(path);
  struct stat parent;
  if (::stat(hostPath.parent_path().c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) {
    return Fail(ERROR_PATH_NOT_FOUND);
  }
  if (::mkdir(hostPath.c_str(), 0777) != 0) return Fail(host::detail::ErrorFromErrno(errno));
  return TRUE;
}

BOOL CopyFileA(const char* existing, const char* target, BOOL failIfExists) {
  if (!existing || !target) return Fail(ERROR_INVALID_PARAMETER);
  fs::path from = host::MapPath(existing);
  fs::path to = host::MapPath(target);
  std::string bytes;
  if (!host::detail::ReadWholeFile(from.c_str(), bytes)) return Fail(StatError(from, errno));
  struct stat st;
  if (::stat(to.c_str(), &st) == 0) {
    if (failIfExists) return Fail(ERROR_FILE_EXISTS);
    if (S_ISDIR(st.st_mode) || !host::detail::OwnerWritable(st)) return Fail(ERROR_ACCESS_DENIED);
    int fd = -1;
    if (DWORD error = LockExclusively(to, fd)) return Fail(error);
    Unlock(fd);
  }
  DWORD error = ERROR_SUCCESS;
  if (!host::WriteFileAtomically(to, bytes, &error)) return Fail(error);
  // The copy carries the source's attributes, the read-only one included.
  struct stat source;
  if (::stat(from.c_str(), &source) == 0) ::chmod(to.c_str(), source.st_mode & 07777);
  return TRUE;
}

bool FileExists(std::string_view path) {
  struct stat st;
  return ::stat(host::MapPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat st;
  return ::stat(host::MapPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(std::string_view path) { return DeleteFileA(std::string(path).c_str()) != FALSE; }

}  // namespace win
