// The wave services with driver modules named in system.ini, loaded from the system directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/wave/manufacturers.h"
#include "host/wave/wave.h"
#include "host/wave/wave_driver.h"
#include "host/win/files.h"
#include "host/win/profile.h"
#include "support/temp_host.h"

namespace {

using namespace win;

class WaveModulesTest : public zelto::test::HostTest {
 protected:
  // Modules are copied into the system directory, so it must exist first. The destructor unloads
  // the drivers, since a loaded module's file cannot be deleted, as LoadedModuleIsInUse shows.
  WaveModulesTest() { std::filesystem::create_directories(host.SystemDir()); }
  ~WaveModulesTest() override { host::UnloadWaveDrivers(); }

  // Another maker's wave driver, built beside the host's programs, under a name of the test's.
  void InstallModule(const char* name, int devices) {
    // Each module is a copy of the one VSound.DRV build. Its device count is read from the Devices
    // key of the VSound section in system.ini.
    std::filesystem::copy_file(zelto::test::BinDir() / "VSound.DRV", host.SystemDir() / name);
    WritePrivateProfileStringA("VSound", "Devices", std::to_string(devices).c_str(), "system.ini");
  }
  void SetDriver(const char* key, const char* module) {
    WritePrivateProfileStringA("drivers", key, module, "system.ini");
  }
};

// Only the wave keys are read, in the order wave, wave1, wave2. Missing.DRV is skipped and midi is
// ignored. wave1 and wave2 load two devices each, giving four, so device 3 is the second device of
// wave2's module.
TEST_F(WaveModulesTest, LoadsTheWaveKeysInOrderAndSkipsWhatCannotLoad) {
  InstallModule("VSound.DRV", 2);
  SetDriver("wave2", "vsound.drv");  // found without regard to case
  SetDriver("wave", "Missing.DRV");
  SetDriver("midi", "VSound.DRV");   // not a wave driver
  SetDriver("wave1", "VSound.DRV");
  EXPECT_EQ(waveInGetNumDevs(), 4u);
  WAVEOUTCAPSA caps{};
  ASSERT_EQ(waveOutGetDevCapsA(3, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "VSound Wave Out 2");
  EXPECT_EQ(caps.wMid, MM_VSOUND);
}

TEST_F(WaveModulesTest, LoadedModuleIsInUse) {
  InstallModule("VSound.DRV", 1);
  SetDriver("wave", "VSound.DRV");
  ASSERT_EQ(waveOutGetNumDevs(), 1u);
  // While the module is loaded, deleting it fails with a sharing violation. After unloading, the
  // delete succeeds.
  EXPECT_FALSE(DeleteFileA("C:\\WINDOWS\\SYSTEM\\VSound.DRV"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  host::UnloadWaveDrivers();
  EXPECT_TRUE(DeleteFileA("C:\\WINDOWS\\SYSTEM\\VSound.DRV"));
}

// The module refuses a format whose cbSize says extra bytes follow and accepts the same format
// with cbSize 0. Message 0x4032 is then answered as not supported.
TEST_F(WaveModulesTest, ModuleRefusesFormatsWithExtraBytes) {
  InstallModule("VSound.DRV", 1);
  SetDriver("wave", "VSound.DRV");
  struct {
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 4};
    char extra[5] = "CTRL";
  } control;
  HWAVEIN handle = 0;
  EXPECT_EQ(waveInOpen(&handle, 0, &control.format, 0, 0, 0), WAVERR_BADFORMAT);
  control.format.cbSize = 0;
  ASSERT_EQ(waveInOpen(&handle, 0, &control.format, 0, 0, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInMessage(handle, 0x4032, 0, 0), MMSYSERR_NOTSUPPORTED);
  EXPECT_EQ(waveInClose(handle), MMSYSERR_NOERROR);
}

// A second TempHost, while it lives, has no drivers of its own. Once it ends, the first host's
// three devices are counted again.
TEST_F(WaveModulesTest, AnotherHostFolderLoadsItsOwnDrivers) {
  InstallModule("VSound.DRV", 3);
  SetDriver("wave", "VSound.DRV");
  EXPECT_EQ(waveInGetNumDevs(), 3u);
  {
    zelto::test::TempHost other;
    EXPECT_EQ(waveInGetNumDevs(), 0u);
  }
  EXPECT_EQ(waveInGetNumDevs(), 3u);
}

}  // namespace
