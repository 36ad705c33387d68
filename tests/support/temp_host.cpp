#include "temp_host.h"

#include <cstdlib>
#include <stdexcept>

namespace zelto::test {
namespace {

std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void RestoreEnv(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

std::filesystem::path MakeTempFolder(const char* stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + ".XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

TempHost::TempHost() : oldHost_(GetEnv("ZELTO_HOST")), oldRuntime_(GetEnv("XDG_RUNTIME_DIR")) {
  root_ = MakeTempFolder("zelto-host");
  std::filesystem::create_directories(root_ / "xdg-runtime");
  std::filesystem::permissions(root_ / "xdg-runtime", std::filesystem::perms::owner_all);
  setenv("ZELTO_HOST", root_.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root_ / "xdg-runtime").c_str(), 1);
}

TempHost::~TempHost() {
  RestoreEnv("ZELTO_HOST", oldHost_);
  RestoreEnv("XDG_RUNTIME_DIR", oldRuntime_);
  std::error_code ignored;
  // Files made read-only by a test are removable by their folder's owner; nothing to reset.
  std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path BinDir() {
  if (const char* bin = std::getenv("ZELTO_BIN")) return bin;
  return ZELTO_BIN_DIR;
}

}  // namespace zelto::test
