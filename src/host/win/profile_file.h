#pragma once
// Reading and writing a whole profile file (shared by the profile calls and TIniFile).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/win/locks.h"
#include "host/win/profile_document.h"
#include "host/win/types.h"

namespace win::profile {

// The host file of a profile file name (a bare name lies in the Windows directory).
std::filesystem::path HostFile(const char* fileName);

// The file as it is now; a missing or unreadable file reads as an empty document.
ProfileDocument Load(const std::filesystem::path& file);

// One change of a profile file, kept so that it can be made once more on the file as another
// writer left it.
struct Change {
  enum class Kind { kSetValue, kDeleteKey, kEraseSection };
  Kind kind;
  std::string section;
  std::string key;    // not for kEraseSection
  std::string value;  // only for kSetValue
  // Whether the document changed.
  bool ApplyTo(ProfileDocument& document) const;
};

// A profile file read once, whose changes are kept in memory (reads see them) and go to disk
// together in one atomic replace: the write-back cache of the platform's profile services, for
// one operation.
class CachedFile {
 public:
  // Reads the file; a missing or unreadable file reads as empty.
  explicit CachedFile(std::filesystem::path file);

  const ProfileDocument& Document() const { return document_; }
  void Apply(Change change);
  bool Pending() const { return !pending_.empty(); }

  // Writes the pending changes in one replace (nothing when they changed nothing) and answers
  // ERROR_SUCCESS, or the Windows error of the refusal (ERROR_LOCK_VIOLATION when another process
  // keeps the profile lock beyond the bound), with the file as it was and the changes dropped:
  // they were one operation, and none of it happened. Under the host's profile lock the file is
  // read again: when another writer changed it since it was read (compared by content: size and
  // time stamps can hide a change), the pending changes are made once more, in their order, on
  // the file as it is now. Either way the memory copy follows the file.
  DWORD Write();

 private:
  void Discard();  // drops the pending changes: the copy is the file as last read

  std::filesystem::path file_;
  std::string bytes_;         // the file as last read or written (Windows-1252)
  ProfileDocument document_;  // bytes_ with the pending changes made
  std::vector<Change> pending_;
  bool changed_ = false;      // whether a pending change altered the document
};

// Holds the host's lock over profile-file updates, so that two processes changing the same file
// at once do not lose each other's change. The wait is bounded (host/win/locks.h): a lock that
// another process keeps for ever refuses the update instead of hanging the caller.
class UpdateLock {
 public:
  UpdateLock();
  // Whether another process kept the lock beyond the bound.
  bool Refused() const;

 private:
  host::LockFile lock_;
};

// A line break in a name or value would split it into lines of its own, so it is written as a
// blank; names are looked up the same way, so a name read back finds what it wrote.
std::string OneLine(std::string_view text);

}  // namespace win::profile
