#include "host/win/profile_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "host/win/files.h"
#include "host/win/paths.h"

namespace win::profile {

std::filesystem::path HostFile(const char* fileName) {
  // No file name means the original platform's own profile file.
  return host::MapPath(fileName ? fileName : "win.ini");
}

ProfileDocument Load(const std::filesystem::path& file, host::detail::FileStamp* stamp) {
  // The stamp is taken before the read: a file replaced in between is only read once more later.
  if (stamp) *stamp = host::detail::StampOf(file.c_str());
  std::string bytes;
  if (!host::detail::ReadWholeFile(file.c_str(), bytes)) return ProfileDocument();
  return ProfileDocument(host::Cp1252ToUtf8(bytes));
}

DWORD Save(const std::filesystem::path& file, const ProfileDocument& document) {
  DWORD error = ERROR_SUCCESS;
  host::WriteFileAtomically(file, host::Utf8ToCp1252(document.Text()), &error);
  return error;
}

UpdateLock::UpdateLock() {
  fd_ = ::open((host::RunDir() / "profile.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ >= 0) ::flock(fd_, LOCK_EX);
}

UpdateLock::~UpdateLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string OneLine(std::string_view text) {
  std::string out(text);
  std::replace_if(out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return out;
}

}  // namespace win::profile
