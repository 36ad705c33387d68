// A folder that cannot be synced after the rename of an atomic write: the new file is in place
// and every reader gets it, so the write counts as done. A program (the installer, which writes
// the registry and system.ini) runs on a file system whose folders cannot be synced.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/win/paths.h"
#include "host/win/profile.h"
#include "support/host_programs.h"
#include "support/temp_host.h"

namespace {

std::string Text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FolderSyncTest : public zelto::test::HostTest {};

TEST_F(FolderSyncTest, AWriteWhoseFolderCannotBeSyncedIsReportedAsWritten) {
  env.Set("LD_PRELOAD", (zelto::test::BinDir() / "folder_sync_fails.so").string());
  // A sanitized program wants its runtime first among the preloaded libraries; the shim needs no
  // such order.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.Set("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
  EXPECT_EQ(zelto::test::RunProgram("vcard", {"install", "--cards", "1"}), 0);
  env.Unset("LD_PRELOAD");
  EXPECT_NE(Text(win::host::RegistryFile()).find("Zelto"), std::string::npos);
  char driver[64] = {};
  win::GetPrivateProfileStringA("drivers", "wave", "", driver, sizeof driver, "system.ini");
  EXPECT_STREQ(driver, "Zelto.DRV");
}

}  // namespace
