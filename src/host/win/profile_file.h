#pragma once
// Reading and writing a whole profile file (shared by the profile calls and TIniFile).
#include <filesystem>
#include <string>
#include <string_view>

#include "host/win/files_internal.h"
#include "host/win/profile_document.h"

namespace win::profile {

// The host file of a profile file name (a bare name lies in the Windows directory).
std::filesystem::path HostFile(const char* fileName);

// The file as it is now; a missing or unreadable file reads as an empty document.
ProfileDocument Load(const std::filesystem::path& file, host::detail::FileStamp* stamp = nullptr);
// Replaces the file atomically; ERROR_SUCCESS or the Windows error of the refusal.
DWORD Save(const std::filesystem::path& file, const ProfileDocument& document);

// Holds the host's lock over profile-file updates, so that two processes changing the same file
// at once do not lose each other's change.
class UpdateLock {
 public:
  UpdateLock();
  ~UpdateLock();
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

 private:
  int fd_ = -1;
};

// A line break in a name or value would split it into lines of its own, so it is written as a
// blank; names are looked up the same way, so a name read back finds what it wrote.
std::string OneLine(std::string_view text);

}  // namespace win::profile
