/*
 * Sets up the shared shell fixture. It copies the fake driver library into the host's system
 * directory as the configuration entry, points that entry at a log file in fill mode, and records
 * every message box while answering IDOK. AddCard registers one card's ten wave devices with the
 * recording driver, InstallDrivers puts that driver in place, and DriverLog reads back the logged
 * commands.
 */
#include "shell_fixture.h"

#include <cstdlib>
#include <fstream>

#include "host/wave/manufacturers.h"

namespace shell::test {

void ShellTest::SetUp() {
  std::filesystem::create_directories(host.SystemDir());
  std::filesystem::copy_file(zelto::test::BinDir() / "fake_driver_config.so", host.SystemDir() / "Zelto.DRV");
  log = host.Root() / "driver.log";
  // In fill mode reads return filled bytes, and tests switch to fail to make getconfig fail.
  env.Set("FAKE_DRIVER_MODE", "fill");
  env.Set("FAKE_DRIVER_LOG", log.string());
  win::host::SetMessageBoxHook([this](const win::host::MessageBoxInfo& box) -> std::optional<int> {
    boxes.push_back(box);
    return win::IDOK;
  });
}

void ShellTest::TearDown() {
  win::host::SetMessageBoxHook(nullptr);
}

void ShellTest::AddCard(int c) {
  static const char* kRoman[] = {"I", "II", "III", "IV"};
  for (int p = 0; p < 4; ++p) {
    // For card 0 pair 0, n is 2, giving channels 1-2; for card 1 pair 3, n is 8 + 6 + 2 = 16,
    // giving 15-16.
    const int n = 8 * c + 2 * p + 2;
    const std::string channels = std::to_string(n - 1) + "-" + std::to_string(n);
    driver->AddInDevice("Zelto Analog Record " + channels, win::MM_ZELTO, win::MM_ZELTO_WAVEIN);
    driver->AddOutDevice("Zelto Analog Playback " + channels, win::MM_ZELTO, win::MM_ZELTO_WAVEOUT);
  }
  // kRoman has four entries, so c must be between 0 and 3.
  driver->AddInDevice(std::string("Zelto S/PDIF Record ") + kRoman[c], win::MM_ZELTO, win::MM_ZELTO_WAVEIN);
  driver->AddOutDevice(std::string("Zelto S/PDIF Playback ") + kRoman[c], win::MM_ZELTO, win::MM_ZELTO_WAVEOUT);
}

void ShellTest::InstallDrivers() {
  installed = std::make_unique<win::host::ScopedWaveDrivers>(std::vector<std::shared_ptr<win::host::WaveDriver>>{driver});
}

std::vector<std::string> ShellTest::DriverLog() const {
  std::vector<std::string> lines;
  // A log that does not exist yet gives an empty list, the same as when no command was sent.
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace shell::test
