/*
 * Checks the bridge that turns a configuration code and two numbers into the driver's command
 * line, and that runs a driver command on a caller's record buffer. The first test pins the text
 * format. The fixture tests call CallDriverConfig against a driver module that Use copies into the
 * host's system directory, with its behaviour chosen by FAKE_DRIVER_MODE. Each fixture test checks
 * both the boolean result and whether the buffer came back untouched, overwritten or kept.
 */
#include "card/config_bridge.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "card/driver_contract.h"
#include "support/temp_host.h"

namespace card {
namespace {

TEST(DriverConfigParameters, EightUpperCaseDigitsWithLeadingZeros) {
  // The first number follows "$" and the second follows "#", each as eight upper-case hex digits,
  // so 0x000F0000 is written 000F0000 and not F0000.
  EXPECT_EQ(DriverConfigParameters(CFG_GETSTATES, 0x00AB0000, 0x000F0000),
            "Zelto.DRV,DriverConfig getstates $00AB0000 #000F0000");
  EXPECT_EQ(DriverConfigParameters(CFG_SETCONFIG, 0xFFFF0000, 0x1), "Zelto.DRV,DriverConfig setconfig $FFFF0000 #00000001");
  EXPECT_EQ(DriverConfigParameters(CFG_RECONFIGURABLE, 0x10, 0x20),
            "Zelto.DRV,DriverConfig reconfigurable $00000010 #00000020");
  EXPECT_EQ(DriverConfigParameters(CFG_GETCONFIG, 0x10, 0x20), "Zelto.DRV,DriverConfig getconfig $00000010 #00000020");
  // A code that matches none of the four CFG_ commands yields an empty string instead of a command
  // line.
  EXPECT_EQ(DriverConfigParameters(0x4005, 0x10, 0x20), "");
}

class CallDriverConfigTest : public zelto::test::HostTest {};

TEST_F(CallDriverConfigTest, UnknownCodeStartsNothingAndKeepsTheRecord) {
  unsigned char record[20];
  for (int i = 0; i < 20; ++i) record[i] = static_cast<unsigned char>(i * 7);
  unsigned char before[20];
  std::memcpy(before, record, sizeof record);
  // An unknown code fails before anything runs, so the buffer filled with the i*7 pattern must
  // match its saved copy byte for byte.
  EXPECT_FALSE(CallDriverConfig(0x4000, record, sizeof record));
  EXPECT_EQ(0, std::memcmp(before, record, sizeof record));
}

}  // namespace
}  // namespace card

namespace card {
namespace {

// Installs the stand-in module as the driver and picks its behaviour.
class BridgeWithRunnerTest : public zelto::test::HostTest {
 protected:
  void Use(const char* mode) {
    // A fresh host may not have its system directory yet, and copy_file needs the target directory
    // to exist.
    std::filesystem::create_directories(host.SystemDir());
    // overwrite_existing lets Use run again on a host that already has the file; with default
    // options copy_file reports an existing target as an error.
    std::filesystem::copy_file(zelto::test::BinDir() / "fake_driver_config.so", host.SystemDir() / "Zelto.DRV",
                               std::filesystem::copy_options::overwrite_existing);
    env.Set("FAKE_DRIVER_MODE", mode);
  }
};

TEST_F(BridgeWithRunnerTest, UntouchedRecordComesBackByteForByte) {
  // In complete mode the run succeeds without writing the block, so the buffer must still hold the
  // i*31+7 pattern.
  Use("complete");
  unsigned char record[kConfigRecordSize];
  for (int i = 0; i < kConfigRecordSize; ++i) record[i] = static_cast<unsigned char>(i * 31 + 7);
  unsigned char before[kConfigRecordSize];
  std::memcpy(before, record, sizeof record);
  ASSERT_TRUE(CallDriverConfig(CFG_GETCONFIG, record, sizeof record));
  EXPECT_EQ(0, std::memcmp(before, record, sizeof record));
}

TEST_F(BridgeWithRunnerTest, WhatTheDriverWroteReachesTheRecord) {
  Use("fill");
  unsigned char record[kStateRecordSize] = {};
  ASSERT_TRUE(CallDriverConfig(CFG_GETSTATES, record, sizeof record));
  // The buffer starts zero-filled and every byte must come back as 0xA5, which shows that the
  // block the driver wrote is copied back into the caller's buffer.
  for (unsigned char byte : record) EXPECT_EQ(byte, 0xA5);
}

TEST_F(BridgeWithRunnerTest, RunnerEndingWithoutCompletionFailsAtOnceAndKeepsTheRecord) {
  Use("fail");
  std::int32_t record[5] = {7, 7, 7, 7, 7};
  // A failed run must leave every 7 in place, so a caller can keep using its old values.
  EXPECT_FALSE(CallDriverConfig(CFG_GETSTATES, record, sizeof record));
  for (std::int32_t value : record) EXPECT_EQ(value, 7);
}

TEST_F(BridgeWithRunnerTest, MissingDriverModuleFails) {
  // Use is never called here, so no driver file exists in the system directory.
  std::int32_t record[5] = {};
  EXPECT_FALSE(CallDriverConfig(CFG_GETSTATES, record, sizeof record));
}

TEST_F(BridgeWithRunnerTest, HangingRunnerIsStoppedAfterTheTimeLimit) {
  Use("hang");
  std::int32_t record[5] = {3, 3, 3, 3, 3};
  // The fourth argument replaces the default time limit with 300; the call must return false and
  // the record must keep its 3s.
  EXPECT_FALSE(CallDriverConfig(CFG_GETSTATES, record, sizeof record, 300));
  for (std::int32_t value : record) EXPECT_EQ(value, 3);
}

}  // namespace
}  // namespace card
