// The host's folders and lock files belong to the user alone, and no call waits for ever on a
// lock that another process holds.
#include "host/win/locks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "host/win/exceptions.h"
#include "host/win/heap16.h"
#include "host/win/paths.h"
#include "host/win/profile.h"
#include "host/win/registry.h"
#include "support/child_process.h"
#include "support/temp_host.h"

namespace fs = std::filesystem;

namespace {

using namespace win;

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class LocksTest : public zelto::test::HostTest {
 protected:
  void TearDown() override { host::SetLockWaitBound(std::chrono::milliseconds(0)); }
};

TEST_F(LocksTest, HostFolderRunFolderAndLockFilesAreTheUsersAlone) {
  // A host folder that others may enter is closed to them; a new one is made private.
  fs::permissions(host.Root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  fs::path run = host::RunDir();
  EXPECT_EQ(ModeOf(host.Root()), 0700u);
  EXPECT_EQ(ModeOf(run), 0700u);
  {
    zelto::test::TempHost fresh;
    fs::remove_all(fresh.Root());
    host::HostRoot();
    EXPECT_EQ(ModeOf(fresh.Root()), 0700u);
    EXPECT_EQ(ModeOf(fresh.Root() / "run"), 0700u);
  }
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Made", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_NE(WOWGlobalAllocLock16(GMEM_ZEROINIT, 16, nullptr), 0u);
  ASSERT_TRUE(WritePrivateProfileStringA("Made", "Key", "1", "Made.ini"));
  for (const char* lock : {"registry.lock", "heap16", "profile.lock"}) EXPECT_EQ(ModeOf(run / lock), 0600u) << lock;
}

// A child takes the registry's, the heap's and the profile files' locks and keeps them until it
// is killed.
class LockHolder {
 public:
  LockHolder() {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    fs::path run = host::RunDir();
    pid_ = ::fork();
    if (pid_ == 0) {
      for (const char* name : {"registry.lock", "heap16", "profile.lock"}) {
        int fd = ::open((run / name).c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      }
      if (::write(ready[1], "r", 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~LockHolder() { Release(); }
  void Release() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

TEST_F(LocksTest, ALockHeldForEverEndsInAnErrorAndNotInAHang) {
  ASSERT_TRUE(WritePrivateProfileStringA("Kept", "Key", "old", "Locked.ini"));
  host::SetLockWaitBound(std::chrono::milliseconds(200));
  LockHolder holder;
  // In a child bounded in time, so that a hang fails the test rather than stalling it.
  int end = zelto::test::RunInChild(
      [] {
        int wrong = 0;
        HKEY key = 0;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Late", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
            static_cast<LONG>(ERROR_LOCK_VIOLATION)) {
          wrong |= 1;
        }
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key) !=
            static_cast<LONG>(ERROR_LOCK_VIOLATION)) {
          wrong |= 2;
        }
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        try {
          reg.KeyExists("SOFTWARE");
          wrong |= 4;
        } catch (const ERegistryException&) {
        }
        if (WOWGlobalAllocLock16(GMEM_ZEROINIT, 16, nullptr) != 0) wrong |= 8;
        // A profile write is refused and leaves the file as it was; the settings object says so.
        if (WritePrivateProfileStringA("Kept", "Key", "new", "Locked.ini") ||
            GetLastError() != ERROR_LOCK_VIOLATION) {
          wrong |= 16;
        }
        try {
          TIniFile ini("Locked.ini");
          ini.WriteString("Kept", "Key", "new");
          ini.UpdateFile();
          wrong |= 32;
        } catch (const EIniFileException&) {
        }
        char value[16] = {};
        GetPrivateProfileStringA("Kept", "Key", "", value, sizeof value, "Locked.ini");
        if (std::string(value) != "old") wrong |= 64;
        return wrong;
      },
      std::chrono::seconds(20));
  EXPECT_EQ(end, 0) << zelto::test::DescribeChildEnd(end);

  holder.Release();
  HKEY key = 0;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Late", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_NE(WOWGlobalAllocLock16(GMEM_ZEROINIT, 16, nullptr), 0u);
  EXPECT_TRUE(WritePrivateProfileStringA("Kept", "Key", "new", "Locked.ini"));
}

}  // namespace
