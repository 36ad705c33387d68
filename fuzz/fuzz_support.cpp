/*
 * Makes one scratch host folder per process on first call, points ZELTO_HOST and XDG_RUNTIME_DIR
 * into it, deletes it at exit, and reports failed checks before aborting.
 */
#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace zelto::fuzz {
namespace {

std::filesystem::path scratch;

void RemoveScratch() {
  std::error_code ignored;
  if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

void UseScratchHost() {
  if (!scratch.empty()) return;
  // mkdtemp rewrites the six X's in place, so this must be a writable array, not a pointer to a
  // literal.
  char folder[] = "/tmp/zelto-fuzz.XXXXXX";
  if (!::mkdtemp(folder)) Fail("cannot make a scratch host folder");
  scratch = folder;
  std::filesystem::create_directories(scratch / "runtime");
  std::filesystem::permissions(scratch / "runtime", std::filesystem::perms::owner_all);
  ::setenv("ZELTO_HOST", (scratch / "host").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (scratch / "runtime").c_str(), 1);
  std::atexit(RemoveScratch);
}

void Fail(std::string_view what) {
  std::fprintf(stderr, "fuzz invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace zelto::fuzz
