/*
 * Checks how Windows paths map onto the host folder and back, how the folder layout comes into
 * being, and how the Windows and system directories are reported. Each test runs in its own host
 * folder from HostTest, whose env member changes variables such as ZELTO_HOST and XDG_DATA_HOME
 * for the test. Lookup folds case as the names rules do, so existing files keep their spelling on
 * disk, while missing parts keep the spelling they are given. The socket folder moves elsewhere
 * when the run folder's path would leave too little room for a socket name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/win/paths.h"
#include "support/temp_host.h"

namespace fs = std::filesystem;

namespace {

using win::host::MapPath;

class PathsTest : public zelto::test::HostTest {
 protected:
  // It runs before each test, so that files can be written straight into SystemDir.
  void SetUp() override { win::host::HostRoot(); }  // lays out the folders the tests fill
};

struct MapCase {
  const char* windowsPath;
  const char* hostPath;  // relative to the host folder
};

// The folder holds WINDOWS/SYSTEM/Zelto.DRV and WINDOWS/INF/Other/OEM0.INF.
TEST_F(PathsTest, MapsWindowsPathsOntoTheHostFolderWithoutRegardToCase) {
  fs::create_directories(host.WindowsDir() / "INF" / "Other");
  std::ofstream(host.SystemDir() / "Zelto.DRV") << "x";
  std::ofstream(host.WindowsDir() / "INF" / "Other" / "OEM0.INF") << "x";
  // Existing folders and files are found whatever their case; parts not found (New.inf, NewDir)
  // keep the case given; a path without a drive is taken from the Windows directory and one with a
  // leading backslash from the drive root; "." and ".." are resolved; ".." never leaves drive_c;
  // doubled and trailing separators are dropped; the empty path is the Windows directory.
  const MapCase cases[] = {
      {"C:\\WINDOWS\\SYSTEM\\Zelto.DRV", "drive_c/WINDOWS/SYSTEM/Zelto.DRV"},
      {"c:\\windows\\system\\ZELTO.drv", "drive_c/WINDOWS/SYSTEM/Zelto.DRV"},
      {"C:/Windows/inf/other/oem0.inf", "drive_c/WINDOWS/INF/Other/OEM0.INF"},
      {"C:\\WINDOWS\\INF\\", "drive_c/WINDOWS/INF"},
      {"C:\\WINDOWS\\INF\\\\other\\", "drive_c/WINDOWS/INF/Other"},
      {"system.ini", "drive_c/WINDOWS/system.ini"},
      {"inf\\other\\New.inf", "drive_c/WINDOWS/INF/Other/New.inf"},
      {"C:\\Windows\\.\\Inf\\..\\System", "drive_c/WINDOWS/SYSTEM"},
      {"C:\\WINDOWS\\NewDir\\Sub\\File.TXT", "drive_c/WINDOWS/NewDir/Sub/File.TXT"},
      {"\\Temp\\a.txt", "drive_c/Temp/a.txt"},
      {"C:\\..\\..\\..\\etc\\passwd", "drive_c/etc/passwd"},
      {"windows\\..\\..\\x", "drive_c/x"},
      {"", "drive_c/WINDOWS"},
  };
  for (const MapCase& c : cases) {
    EXPECT_EQ(MapPath(c.windowsPath), host.Root() / c.hostPath) << c.windowsPath;
  }
}

TEST_F(PathsTest, ExactSpellingWinsOverOtherCases) {
  fs::create_directories(host.WindowsDir() / "foo");
  fs::create_directories(host.WindowsDir() / "Foo");
  EXPECT_EQ(MapPath("foo"), host.WindowsDir() / "foo");
  EXPECT_EQ(MapPath("Foo"), host.WindowsDir() / "Foo");
  // "FOO" matches both folders; "Foo" comes first because 'F' (0x46) sorts before 'f' (0x66).
  EXPECT_EQ(MapPath("FOO"), host.WindowsDir() / "Foo");  // first in name order
}

TEST_F(PathsTest, LayoutIsCreatedOnDemandInTheCurrentHostFolder) {
  fs::remove_all(host.Root() / "drive_c");
  fs::remove_all(host.Root() / "run");
  // One call recreates the whole layout, drive_c with WINDOWS/SYSTEM and WINDOWS/INF as well as
  // run.
  EXPECT_EQ(win::host::RunDir(), host.Root() / "run");
  for (const char* folder : {"drive_c/WINDOWS/SYSTEM", "drive_c/WINDOWS/INF", "run"}) {
    EXPECT_TRUE(fs::is_directory(host.Root() / folder)) << folder;
  }
  EXPECT_EQ(win::host::RegistryFile(), host.Root() / "registry.reg");
  {
    zelto::test::TempHost other;  // switches ZELTO_HOST for its lifetime
    // The host folder is looked up from ZELTO_HOST at each call, so it follows the variable while
    // another TempHost is alive and returns to the first afterwards.
    EXPECT_EQ(win::host::HostRoot(), other.Root());
  }
  EXPECT_EQ(win::host::HostRoot(), host.Root());
}

TEST_F(PathsTest, DefaultHostFolderFollowsXdgDataHome) {
  env.Unset("ZELTO_HOST");
  env.Set("XDG_DATA_HOME", (host.Root() / "data").string());
  // With ZELTO_HOST unset, the root is $XDG_DATA_HOME/zelto-host, and its layout is created there
  // too.
  EXPECT_EQ(win::host::HostRoot(), host.Root() / "data" / "zelto-host");
  EXPECT_TRUE(fs::is_directory(host.Root() / "data" / "zelto-host" / "drive_c" / "WINDOWS" / "SYSTEM"));
}

TEST_F(PathsTest, DirectoriesAreCopiedWhenTheBufferHoldsThem) {
  char buffer[64];
  // The count leaves out the terminating zero: "C:\WINDOWS" is 10 characters and
  // "C:\WINDOWS\SYSTEM" is 17.
  EXPECT_EQ(win::GetWindowsDirectoryA(buffer, sizeof buffer), 10u);
  EXPECT_STREQ(buffer, "C:\\WINDOWS");
  EXPECT_EQ(win::GetSystemDirectoryA(buffer, sizeof buffer), 17u);
  EXPECT_STREQ(buffer, "C:\\WINDOWS\\SYSTEM");
  // Too small: the size needed, with the zero, and the buffer untouched.
  char small[10] = "untouched";
  EXPECT_EQ(win::GetWindowsDirectoryA(small, sizeof small), 11u);
  EXPECT_STREQ(small, "untouched");
  // A null buffer of size 0 asks for the size: 17 characters plus the zero make 18.
  EXPECT_EQ(win::GetSystemDirectoryA(nullptr, 0), 18u);
}

TEST_F(PathsTest, HostPathsInsideDriveCMapBack) {
  EXPECT_EQ(win::host::ToWindowsPath(host.SystemDir() / "Zelto.DRV"), "C:\\WINDOWS\\SYSTEM\\Zelto.DRV");
  EXPECT_EQ(win::host::ToWindowsPath(host.Root() / "drive_c"), "C:\\");
  // Only paths inside drive_c map back: the run folder, though inside the host folder, gives the
  // empty string, as does any path outside it.
  EXPECT_EQ(win::host::ToWindowsPath(host.Root() / "run" / "x"), "");
  EXPECT_EQ(win::host::ToWindowsPath("/etc/passwd"), "");
}

// A Unix socket path on Linux holds at most 108 bytes; two parts of 60 characters push the run
// folder past that room.
TEST_F(PathsTest, SocketsMoveToAPrivateFolderWhenRunIsTooDeep) {
  EXPECT_EQ(win::host::SocketDir(), host.Root() / "run");
  fs::path deep = host.Root() / std::string(60, 'd') / std::string(60, 'e');
  env.Set("ZELTO_HOST", deep.string());
  fs::path sockets = win::host::SocketDir();
  EXPECT_EQ(sockets.parent_path(), host.Root() / "xdg-runtime");
  // At least 40 bytes remain for a socket's own name.
  EXPECT_LT(sockets.native().size() + 40, 108u);
  struct stat st;
  ASSERT_EQ(::stat(sockets.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Repeated calls for the same host folder give the same folder, not a new one each time.
  EXPECT_EQ(win::host::SocketDir(), sockets);  // the same host folder, the same socket folder
}

}  // namespace
