#pragma once
// Helpers shared by the file, profile and registry services (not part of the host interface).
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "host/win/types.h"

namespace win::host::detail {

// The Windows error code for a POSIX errno value.
DWORD ErrorFromErrno(int err);

// A name with its letters folded (names.h): two names are EqualNoCase exactly when their folded
// forms are equal, so the folded form can key a lookup table.
std::u32string FoldedName(std::string_view name);

// DOS wildcard match without regard to case (names.h): '*' any run, '?' one character; "*.*" matches
// every name, with or without a dot.
bool MatchWildcard(std::string_view pattern, std::string_view name);

// Root runs as every test user: write permission is judged by the owner-write bit alone.
inline bool OwnerWritable(const struct stat& st) { return (st.st_mode & S_IWUSR) != 0; }

// A stat identity of a file, to notice that it was replaced or changed since it was read.
struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const char* hostPath);

// Opens a regular file for reading without ever waiting: a FIFO, socket or device is refused
// (EACCES), a folder too (EISDIR). The descriptor, or -1 with errno set.
int OpenRegularFile(const char* hostPath);
// Reads a whole regular file; false with errno set when it cannot be read.
bool ReadWholeFile(const char* hostPath, std::string& bytes);

}  // namespace win::host::detail
