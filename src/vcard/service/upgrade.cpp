#include "vcard/service/upgrade.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "host/win/files.h"
#include "host/win/paths.h"

namespace vcard {
namespace {

// The modules that installations copy from beside the programs: the card's driver, and another
// maker's wave driver where `vcard install --foreign-devices` put it.
constexpr const char* kModules[] = {"Zelto.DRV", "VSound.DRV"};

std::optional<std::string> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The exclusive lock that a deletion takes too: while a program holds the module (the card service,
// a loaded driver) the lock is refused and the copy stays, as a driver in use does on Windows. The
// descriptor holds the lock until the replacement is in place.
class ExclusiveUse {
 public:
  explicit ExclusiveUse(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW)) {
    taken_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~ExclusiveUse() {
    if (fd_ >= 0) ::close(fd_);
  }
  ExclusiveUse(const ExclusiveUse&) = delete;
  ExclusiveUse& operator=(const ExclusiveUse&) = delete;
  bool Taken() const { return taken_; }

 private:
  int fd_;
  bool taken_ = false;
};

}  // namespace

bool RefreshDriverModules(RefreshResult& result, std::string* error) {
  for (const char* module : kModules) {
    const std::filesystem::path installed = win::host::BinDir() / module;
    const std::string windowsPath = win::host::SystemDirectory() + "\\" + module;
    if (!win::FileExists(windowsPath) || !std::filesystem::is_regular_file(installed)) continue;
    const std::filesystem::path copy = win::host::MapPath(windowsPath);
    const std::optional<std::string> wanted = ReadAll(installed);
    const std::optional<std::string> held = ReadAll(copy);
    if (!wanted || !held) {
      if (error) *error = "cannot read " + (wanted ? copy : installed).string();
      return false;
    }
    if (*held == *wanted) continue;
    ExclusiveUse use(copy);
    if (!use.Taken()) {
      result.inUse.push_back(module);
      continue;
    }
    win::DWORD code = 0;
    if (!win::host::WriteFileAtomically(copy, *wanted, &code)) {
      if (error) *error = "cannot write " + windowsPath + " (error " + std::to_string(code) + ")";
      return false;
    }
    result.replaced.push_back(module);
  }
  return true;
}

}  // namespace vcard
