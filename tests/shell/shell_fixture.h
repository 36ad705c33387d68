#pragma once
// A host with one card behind an in-process wave driver and a stand-in configuration entry that
// logs every command it receives.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/recording_wave_driver.h"
#include "host/win/gui/messagebox.h"
#include "support/temp_host.h"

namespace shell::test {

class ShellTest : public zelto::test::HostTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds the ten devices of card c; every device node query answers devNode.
  void AddCard(int c);
  void InstallDrivers();
  // The configuration commands the driver received: "getconfig <hex of the block>", ...
  std::vector<std::string> DriverLog() const;

  std::shared_ptr<win::host::RecordingWaveDriver> driver = std::make_shared<win::host::RecordingWaveDriver>();
  std::unique_ptr<win::host::ScopedWaveDrivers> installed;
  std::vector<win::host::MessageBoxInfo> boxes;  // every box shown, answered at once
  std::filesystem::path log;
};

}  // namespace shell::test
