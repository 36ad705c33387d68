#include "host/win/paths.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/win/files_internal.h"
#include "host/win/host_folder.h"
#include "host/win/names.h"

namespace fs = std::filesystem;

namespace win {
namespace {

constexpr const char* kWindowsDir = "C:\\WINDOWS";
constexpr const char* kSystemDir = "C:\\WINDOWS\\SYSTEM";
// Room kept for a socket's own name below its folder (sun_path holds 108 bytes with the zero).
constexpr std::size_t kSocketNameRoom = 40;
constexpr std::size_t kSunPathSize = 108;

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

fs::path ConfiguredRoot() {
  if (const char* host = NonEmptyEnv("ZELTO_HOST")) return fs::absolute(host);
  if (const char* data = NonEmptyEnv("XDG_DATA_HOME")) return fs::absolute(fs::path(data) / "zelto-host");
  const char* home = NonEmptyEnv("HOME");
  if (!home) {
    const passwd* user = getpwuid(geteuid());
    if (user != nullptr && user->pw_dir != nullptr && *user->pw_dir != '\0') home = user->pw_dir;
  }
  // A shared folder such as /tmp would let another user prepare the host folder beforehand.
  if (!home) throw host::HostFolderRefused("no host folder: set ZELTO_HOST, XDG_DATA_HOME or HOME");
  return fs::path(home) / ".local" / "share" / "zelto-host";
}

UINT CopyOut(const char* text, char* buffer, UINT size) {
  auto length = static_cast<UINT>(std::strlen(text));
  if (!buffer || size <= length) return length + 1;
  std::memcpy(buffer, text, length + 1);
  return length;
}

// The entry of folder that names `name` on Windows: the exact spelling when it exists (cheap and
// unambiguous), else the first entry in name order that matches without regard to case.
std::optional<std::string> FindEntry(const fs::path& folder, const std::string& name) {
  struct stat st;
  if (::lstat((folder / name).c_str(), &st) == 0) return name;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (host::EqualNoCase(candidate, name) && (!best || candidate < *best)) best = std::string(candidate);
  }
  ::closedir(dir);
  return best;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The host folder holds the user's registry and settings, and run/ the sockets, locks and shared
// heap that every program trusts: both belong to the user alone. A folder of someone else, or one
// that others may write to (they may have planted anything in it), is refused; a folder of the
// user's that others may only enter is closed to them. The host folder itself may be a link to a
// folder of the user's; run/ must be a folder of its own.
void MakePrivateFolder(const fs::path& folder, bool linkAllowed) {
  if (::mkdir(folder.c_str(), 0700) == 0) return;
  const int made = errno;
  struct stat st;
  if ((linkAllowed ? ::stat(folder.c_str(), &st) : ::lstat(folder.c_str(), &st)) != 0) {
    throw host::HostFolderRefused(folder.string() + ": cannot be made: " + std::strerror(made));
  }
  if (S_ISLNK(st.st_mode)) throw host::HostFolderRefused(folder.string() + ": is a link, not a folder; refused");
  if (!S_ISDIR(st.st_mode)) throw host::HostFolderRefused(folder.string() + ": is not a folder");
  if (st.st_uid != ::geteuid()) {
    throw host::HostFolderRefused(folder.string() + ": belongs to another user (uid " + std::to_string(st.st_uid) +
                                  "); refused");
  }
  if ((st.st_mode & 022) != 0) {
    throw host::HostFolderRefused(folder.string() + ": other users may write to it; refused (chmod 700 it)");
  }
  if ((st.st_mode & 077) != 0) ::chmod(folder.c_str(), st.st_mode & 07700);
}

}  // namespace

UINT GetWindowsDirectoryA(char* buffer, UINT size) { return CopyOut(kWindowsDir, buffer, size); }

UINT GetSystemDirectoryA(char* buffer, UINT size) { return CopyOut(kSystemDir, buffer, size); }

namespace host {

fs::path HostFolder() { return ConfiguredRoot(); }

fs::path HostRoot() {
  fs::path root = ConfiguredRoot();
  std::error_code ignored;
  fs::create_directories(root.parent_path(), ignored);
  MakePrivateFolder(root, true);
  MakePrivateFolder(root / "run", false);
  fs::create_directories(root / "drive_c" / "WINDOWS" / "SYSTEM", ignored);
  fs::create_directories(root / "drive_c" / "WINDOWS" / "INF", ignored);
  return root;
}

std::string HostFolderProblem() {
  try {
    HostRoot();
    return {};
  } catch (const HostFolderRefused& refused) {
    return refused.what();
  }
}

fs::path RunDir() { return HostRoot() / "run"; }

fs::path RegistryFile() { return HostRoot() / "registry.reg"; }

fs::path SocketDir() {
  fs::path run = RunDir();
  if (run.native().size() + 1 + kSocketNameRoom < kSunPathSize) return run;
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a of the host folder's path
  const std::string root = run.parent_path().native();
  for (unsigned char c : root) hash = (hash ^ c) * 1099511628211ull;
  char name[32];
  std::snprintf(name, sizeof name, "zelto-%016llx", static_cast<unsigned long long>(hash));
  const char* base = NonEmptyEnv("XDG_RUNTIME_DIR");
  fs::path folder = fs::path(base ? base : "/tmp") / name;
  ::mkdir(folder.c_str(), 0700);
  // The folder may lie in a shared /tmp: use it only when it is our own private folder and not
  // a link someone planted; otherwise the socket path stays too long and binding fails openly.
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0) {
    return run;
  }
  return folder;
}

fs::path BinDir() {
  if (const char* bin = NonEmptyEnv("ZELTO_BIN")) return fs::absolute(bin);
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::current_path() : self.parent_path();
}

std::string WindowsDirectory() { return kWindowsDir; }

std::string SystemDirectory() { return kSystemDir; }

fs::path MapPath(std::string_view windowsPath) {
  fs::path root = HostRoot();
  char drive = 'c';
  std::vector<std::string> parts;
  std::string_view rest = windowsPath;
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
    drive = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
    rest.remove_prefix(2);
  } else if (rest.empty() || !IsSeparator(rest[0])) {
    parts.push_back("WINDOWS");  // a path without drive or root is relative to C:\WINDOWS
  }
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string part(rest.substr(start, end - start));
    if (part == "..") {
      // ".." at the drive's root stays there: no path leaves the drive's folder.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }

  fs::path current = root / (std::string("drive_") + drive);
  bool lookup = fs::is_directory(current);
  for (const std::string& part : parts) {
    std::optional<std::string> found = lookup ? FindEntry(current, part) : std::nullopt;
    lookup = found.has_value();
    current /= found ? *found : part;
    if (lookup) lookup = fs::is_directory(current);
  }
  return current;
}

std::string ToWindowsPath(const fs::path& hostPath) {
  fs::path drive = (HostRoot() / "drive_c").lexically_normal();
  fs::path relative = fs::absolute(hostPath).lexically_normal().lexically_relative(drive);
  if (relative.empty() || *relative.begin() == "..") return {};
  std::string out = "C:";
  for (const fs::path& part : relative) {
    if (part == "." || part.empty()) continue;
    out += '\\';
    out += part.string();
  }
  if (out == "C:") out += '\\';
  return out;
}

}  // namespace host
}  // namespace win
