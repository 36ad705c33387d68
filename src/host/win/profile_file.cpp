#include "host/win/profile_file.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>

#include "host/win/files.h"
#include "host/win/files_internal.h"
#include "host/win/paths.h"

namespace win::profile {
namespace {

// The file's bytes; a missing file (or folder) reads as empty. Any other failure to read
// answers its Windows error.
DWORD ReadBytes(const std::filesystem::path& file, std::string& bytes) {
  if (host::detail::ReadWholeFile(file.c_str(), bytes)) return ERROR_SUCCESS;
  bytes.clear();
  if (errno == ENOENT || errno == ENOTDIR) return ERROR_SUCCESS;
  return host::detail::ErrorFromErrno(errno);
}

ProfileDocument Parse(std::string_view bytes) { return ProfileDocument(host::Cp1252ToUtf8(bytes)); }

}  // namespace

std::filesystem::path HostFile(const char* fileName) {
  // No file name means the original platform's own profile file.
  return host::MapPath(fileName ? fileName : "win.ini");
}

ProfileDocument Load(const std::filesystem::path& file) {
  std::string bytes;
  ReadBytes(file, bytes);
  return Parse(bytes);
}

bool Change::ApplyTo(ProfileDocument& document) const {
  switch (kind) {
    case Kind::kSetValue: return document.SetValue(section, key, value);
    case Kind::kDeleteKey: return document.DeleteKey(section, key);
    case Kind::kEraseSection: return document.EraseSection(section);
  }
  return false;
}

CachedFile::CachedFile(std::filesystem::path file) : file_(std::move(file)) {
  ReadBytes(file_, bytes_);
  document_ = Parse(bytes_);
}

void CachedFile::Apply(Change change) {
  if (change.ApplyTo(document_)) changed_ = true;
  pending_.push_back(std::move(change));
}

DWORD CachedFile::Write() {
  if (pending_.empty()) return ERROR_SUCCESS;
  UpdateLock lock;
  if (lock.Refused()) {
    Discard();
    return ERROR_LOCK_VIOLATION;
  }
  std::string now;
  // A file that is there but cannot be read is not replaced by what this copy knows of it.
  if (DWORD error = ReadBytes(file_, now)) {
    Discard();
    return error;
  }
  ProfileDocument rebased;
  bool changed = changed_;
  const ProfileDocument* result = &document_;
  if (now != bytes_) {
    rebased = Parse(now);
    changed = false;
    for (const Change& change : pending_) changed = change.ApplyTo(rebased) || changed;
    result = &rebased;
  }
  DWORD error = ERROR_SUCCESS;
  if (changed) {
    std::string written = host::Utf8ToCp1252(result->Text());
    if (host::WriteFileAtomically(file_, written, &error)) {
      now = std::move(written);
    } else {
      rebased = Parse(now);  // the changes are dropped: the copy is the file as it stays
      result = &rebased;
    }
  }
  if (result == &rebased) document_ = std::move(rebased);
  bytes_ = std::move(now);
  pending_.clear();
  changed_ = false;
  return error;
}

void CachedFile::Discard() {
  document_ = Parse(bytes_);
  pending_.clear();
  changed_ = false;
}

UpdateLock::UpdateLock() : lock_(host::RunDir() / "profile.lock", LOCK_EX) {}

// A lock file that cannot be made (a run folder that is not writable) does not stop the update,
// as before: only a lock that another process keeps refuses it.
bool UpdateLock::Refused() const { return !lock_.Locked() && lock_.Error() == ERROR_LOCK_VIOLATION; }

std::string OneLine(std::string_view text) {
  std::string out(text);
  std::replace_if(out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return out;
}

}  // namespace win::profile
