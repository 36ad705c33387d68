#pragma once
// A fresh host folder for one test: sets ZELTO_HOST (and an owner-only XDG_RUNTIME_DIR) for the
// test's lifetime, restores the previous values and removes the folder afterwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/scoped_env.h"

namespace zelto::test {

class TempHost {
 public:
  TempHost();
  ~TempHost();
  TempHost(const TempHost&) = delete;
  TempHost& operator=(const TempHost&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path WindowsDir() const { return root_ / "drive_c" / "WINDOWS"; }
  std::filesystem::path SystemDir() const { return WindowsDir() / "SYSTEM"; }

 private:
  std::filesystem::path root_;
  ScopedEnv env_;
};

// A test fixture with its own host folder, and the environment variables a test sets (env.Set),
// restored after it.
class HostTest : public ::testing::Test {
 protected:
  TempHost host;
  ScopedEnv env;
};

// The folder with the built programs (rundll, vcard, zelto95, zeltoui, Zelto.DRV).
std::filesystem::path BinDir();

}  // namespace zelto::test
