// The programs trust nothing of a host folder that another user could have prepared: a host
// folder or run/ that belongs to someone else, that others may write to, or (run/) that is a link
// is refused before anything is read or made there; a link planted in run/ is never followed, so
// the card service's start neither truncates nor writes the file it points to.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "host/win/heap16.h"
#include "host/win/host_folder.h"
#include "host/win/paths.h"
#include "support/host_programs.h"
#include "vcard/card_host.h"

namespace vcard::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 4242;

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class HostFolderTrustTest : public CardHost {
 protected:
  fs::path Run() const { return host.Root() / "run"; }
};

TEST_F(HostFolderTrustTest, AFolderOthersCouldHavePreparedIsRefused) {
  const struct {
    const char* what;
    std::function<bool(const fs::path& root, const fs::path& run)> prepare;  // false: cannot on this machine
  } cases[] = {
      {"host folder of another user", [](const fs::path& root, const fs::path&) { return ::chown(root.c_str(), kOtherUser, -1) == 0; }},
      {"host folder writable by others", [](const fs::path& root, const fs::path&) { return ::chmod(root.c_str(), 0777) == 0; }},
      {"host folder writable by its group", [](const fs::path& root, const fs::path&) { return ::chmod(root.c_str(), 0770) == 0; }},
      {"run/ of another user",
       [](const fs::path&, const fs::path& run) { return fs::create_directory(run) && ::chown(run.c_str(), kOtherUser, -1) == 0; }},
      {"run/ writable by others",
       [](const fs::path&, const fs::path& run) { return fs::create_directory(run) && ::chmod(run.c_str(), 0757) == 0; }},
      {"run/ a link to a folder of the user's",
       [](const fs::path& root, const fs::path& run) {
         fs::create_directory(root / "elsewhere");
         fs::create_directory_symlink(root / "elsewhere", run);
         return true;
       }},
  };
  for (const auto& c : cases) {
    zelto::test::TempHost fresh;
    const fs::path run = fresh.Root() / "run";
    if (!c.prepare(fresh.Root(), run)) {
      ADD_FAILURE() << c.what << ": cannot be prepared (chown needs root)";
      continue;
    }
    EXPECT_FALSE(win::host::HostFolderProblem().empty()) << c.what;
    EXPECT_THROW(win::host::RunDir(), win::host::HostFolderRefused) << c.what;
    // A program ends with the error before it makes anything.
    EXPECT_EQ(zelto::test::RunProgram("vcard", {"install", "--cards", "1"}), 1) << c.what;
    EXPECT_FALSE(fs::exists(fresh.Root() / "drive_c" / "WINDOWS" / "SYSTEM")) << c.what;
    EXPECT_FALSE(fs::exists(fresh.Root() / "registry.reg")) << c.what;
    EXPECT_EQ(::chown(fresh.Root().c_str(), ::geteuid(), -1), 0) << c.what;  // removable again
  }
  // A folder of the user's that others may only enter is closed to them and used.
  zelto::test::TempHost readable;
  ::chmod(readable.Root().c_str(), 0755);
  EXPECT_EQ(win::host::HostFolderProblem(), "");
  struct stat st {};
  ASSERT_EQ(::stat(readable.Root().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(HostFolderTrustTest, LinksPlantedInRunAreNotFollowed) {
  Install(1);
  const fs::path victim = host.Root() / "victim.txt";
  std::ofstream(victim) << "the user's own file\n";
  const fs::path dangling = host.Root() / "planted-by-someone";
  for (const char* name : {"heap16", "vcard.lock", "vcard.log"}) {
    fs::remove(Run() / name);
    fs::create_symlink(std::string(name) == "vcard.log" ? dangling : victim, Run() / name);
  }

  // The service cannot take its lock through the link and ends; its log goes nowhere.
  EXPECT_NE(Vcard({"start"}), 0);
  EXPECT_EQ(Bytes(victim), "the user's own file\n");
  EXPECT_FALSE(fs::exists(dangling));
  // The shared heap refuses to map through the link instead of truncating the file to its size.
  EXPECT_EQ(win::WOWGlobalAllocLock16(win::GMEM_ZEROINIT, 16, nullptr), 0u);
  EXPECT_EQ(Bytes(victim), "the user's own file\n");

  // Without the links the service starts as usual.
  for (const char* name : {"heap16", "vcard.lock", "vcard.log"}) fs::remove(Run() / name);
  EXPECT_EQ(Vcard({"start"}), 0);
  EXPECT_EQ(Vcard({"stop"}), 0);
}

}  // namespace
}  // namespace vcard::test
