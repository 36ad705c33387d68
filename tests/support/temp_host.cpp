/*
 * Gives each TempHost a fresh folder under the temp directory with an owner-only xdg-runtime
 * subfolder, points ZELTO_HOST and XDG_RUNTIME_DIR at them for its lifetime, and removes the whole
 * tree on destruction, ignoring errors.
 */
#include "temp_host.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace zelto::test {
namespace {

std::filesystem::path MakeTempFolder(const char* stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + ".XXXXXX";
  // mkdtemp fills in the XXXXXX in place, so the returned pattern is the folder it actually made.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

TempHost::TempHost() {
  root_ = MakeTempFolder("zelto-host");
  std::filesystem::create_directories(root_ / "xdg-runtime");
  std::filesystem::permissions(root_ / "xdg-runtime", std::filesystem::perms::owner_all);
  env_.Set("ZELTO_HOST", root_.string());
  env_.Set("XDG_RUNTIME_DIR", (root_ / "xdg-runtime").string());
}

TempHost::~TempHost() {
  std::error_code ignored;
  // Files made read-only by a test are removable by their folder's owner; nothing to reset.
  std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path BinDir() {
  if (const char* bin = std::getenv("ZELTO_BIN")) return bin;
  return ZELTO_BIN_DIR;
}

}  // namespace zelto::test
