// The installer's layout: what a removal of the card finds, and the other products beside it.
#include "vcard/service/installer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/win/files.h"
#include "host/win/paths.h"
#include "host/win/profile.h"
#include "host/win/registry.h"
#include "support/registry_probe.h"
#include "support/temp_host.h"
#include "vcard/service/card_identifiers.h"

namespace {

namespace fs = std::filesystem;

// Reads the file's bytes unchanged; a file that cannot be opened reads as an empty string, so
// comparisons against it fail instead of throwing.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each byte is passed as unsigned char because std::tolower is undefined for negative char values;
// the lowered copy lets the tests search for "zelto.drv" regardless of spelling.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

using zelto::test::KeyExists;
using zelto::test::ReadValue;

// Each installed card is expected to get one entry under this key, named zelto.drv<0001>,
// zelto.drv<0002> and so on.
const char* const kWaveMediaKey = "System\\CurrentControlSet\\Control\\MediaResources\\Wave";
// The card test expects two values here, ZeltoManager and RunZeltoManager, both naming the same
// program in the system directory.
const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class InstallerTest : public zelto::test::HostTest {
 protected:
  // ASSERT_TRUE inside this helper returns only from the helper, so a failed install is reported
  // with the installer's own error text while the calling test goes on to its next checks.
  void InstallOrFail(vcard::InstallOptions options) {
    std::string error;
    ASSERT_TRUE(vcard::Install(options, &error)) << error;
  }
  // The setup information folder inside the host's Windows directory, where the card's and the
  // other products' files are looked for.
  fs::path Inf() const { return host.WindowsDir() / "INF"; }
};

TEST_F(InstallerTest, DriverFilesLieInTheSystemDirectory) {
  InstallOrFail({});
  for (const char* name : {"Zelto.DRV", "Zelto.VXD", "Zeltocfg.dll", "Zeltodlg.dll", "Zelto95.exe", "Zeltodr.rbt",
                           "Zeltodp.rbt"}) {
    EXPECT_TRUE(fs::is_regular_file(host.SystemDir() / name)) << name;
  }
  // The byte-for-byte comparison runs only when a built driver module is present in the binary
  // folder; otherwise only the file's presence is checked.
  const fs::path built = zelto::test::BinDir() / "Zelto.DRV";
  if (fs::exists(built)) {
    EXPECT_TRUE(ReadAll(host.SystemDir() / "Zelto.DRV") == ReadAll(built)) << "not the built driver module";
  }
  // The mixer manager writes its settings file on first use, not the installation.
  EXPECT_FALSE(win::FileExists("C:\\WINDOWS\\Zeltomix.ini"));
}

TEST_F(InstallerTest, MixerSettingsOnRequest) {
  // Only with mixerSettings set does the installer write the settings file that a plain install
  // leaves out.
  InstallOrFail({.cards = 1, .foreignEntries = true, .mixerSettings = true});
  EXPECT_TRUE(win::FileExists("C:\\WINDOWS\\Zeltomix.ini"));
}

// The card's setup information files name the driver in another spelling than its own, so that
// only a look-up without regard to case finds them; the other products' files never name it.
TEST_F(InstallerTest, SetupInformationFilesNameTheDriverInMixedCase) {
  InstallOrFail({});
  // The card's two files must contain the driver name in some spelling but never in the exact
  // spelling the driver file has.
  for (const fs::path& file : {Inf() / "oem2.inf", Inf() / "OTHER" / "ZeltoZELTO.INF"}) {
    const std::string text = ReadAll(file);
    EXPECT_NE(Lower(text).find("zelto.drv"), std::string::npos) << file;
    EXPECT_EQ(text.find("Zelto.DRV"), std::string::npos) << file;
  }
  // The other products' files must exist and must not name the driver in any spelling, so a
  // case-blind look-up cannot mistake them for the card's.
  for (const fs::path& file : {Inf() / "oem0.inf", Inf() / "oem1.inf", Inf() / "OTHER" / "VSoundVSOUND.INF",
                               Inf() / "OTHER" / "ZeltoZELTOMID.INF"}) {
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(Lower(ReadAll(file)).find("zelto.drv"), std::string::npos) << file;
  }
}

TEST_F(InstallerTest, RegistryEntriesOfTwoCards) {
  InstallOrFail({.cards = 2});
  EXPECT_EQ(vcard::CardEnumKey(), "ENUM\\PCI\\VEN_5A4C&DEV_0001");
  // The revision key carries the card number as two digits after REV_, so card 2 gives REV_02.
  EXPECT_EQ(vcard::CardRevisionKey(2), "ENUM\\PCI\\VEN_5A4C&DEV_0001&SUBSYS_00015A4C&REV_02");
  for (const std::string& key : {vcard::CardEnumKey(), vcard::CardRevisionKey(1), vcard::CardRevisionKey(2),
                                 std::string("SOFTWARE\\ASIO\\ASIO Zelto")}) {
    EXPECT_TRUE(KeyExists(win::HKEY_LOCAL_MACHINE, key)) << key;
  }
  EXPECT_TRUE(KeyExists(win::HKEY_CLASSES_ROOT, std::string("CLSID\\{") + vcard::kAsioClassId + "}"));
  EXPECT_EQ(ReadValue(win::HKEY_LOCAL_MACHINE, kRunKey, "ZeltoManager"), "C:\\WINDOWS\\SYSTEM\\Zelto95.exe");
  EXPECT_EQ(ReadValue(win::HKEY_LOCAL_MACHINE, kRunKey, "RunZeltoManager"), "C:\\WINDOWS\\SYSTEM\\Zelto95.exe");

  // One wave media resource per card, each naming its card's software key, which exists.
  for (const char* name : {"zelto.drv<0001>", "zelto.drv<0002>"}) {
    const std::string software = ReadValue(win::HKEY_LOCAL_MACHINE, std::string(kWaveMediaKey) + "\\" + name, "SoftwareKey");
    EXPECT_FALSE(software.empty()) << name;
    EXPECT_TRUE(KeyExists(win::HKEY_LOCAL_MACHINE, software)) << software;
  }
  // With two cards, no third media resource may be written.
  EXPECT_FALSE(KeyExists(win::HKEY_LOCAL_MACHINE, std::string(kWaveMediaKey) + "\\zelto.drv<0003>"));
}

TEST_F(InstallerTest, ProfileEntries) {
  InstallOrFail({.cards = 3});
  win::TIniFile system("system.ini");
  EXPECT_EQ(system.ReadString("drivers", "wave", ""), "Zelto.DRV");
  // The first card's section has no number and later cards are numbered from 2; ZeltoX and My
  // Zelto appear here with only the card count given.
  for (const char* section : {"Zelto", "Zelto Card 2", "Zelto Card 3", "ZeltoX", "My Zelto"}) {
    EXPECT_TRUE(system.SectionExists(section)) << section;
  }
  EXPECT_FALSE(system.SectionExists("Zelto Card 4"));
  win::TIniFile control("control.ini");
  EXPECT_EQ(control.ReadString("MMCPL", "ZeltoApplet", ""), "C:\\WINDOWS\\SYSTEM\\Zeltocfg.dll");
  EXPECT_TRUE(control.ValueExists("MMCPL", "VSoundApplet"));
}

TEST_F(InstallerTest, WaveDriverTakesTheFirstFreeEntry) {
  // A wave driver already in the first entry must be kept, so the card's driver goes to wave1; the
  // second install must find it there and not add wave2.
  ASSERT_TRUE(win::WritePrivateProfileStringA("drivers", "wave", "vsound.drv", "system.ini"));
  InstallOrFail({});
  InstallOrFail({});
  win::TIniFile system("system.ini");
  EXPECT_EQ(system.ReadString("drivers", "wave", ""), "vsound.drv");
  EXPECT_EQ(system.ReadString("drivers", "wave1", ""), "Zelto.DRV");
  EXPECT_FALSE(system.ValueExists("drivers", "wave2"));
}

TEST_F(InstallerTest, WithoutForeignEntriesOnlyTheCardIsThere) {
  InstallOrFail({.cards = 1, .foreignEntries = false});
  EXPECT_FALSE(win::TIniFile("system.ini").SectionExists("ZeltoX"));
  EXPECT_FALSE(fs::exists(Inf() / "oem0.inf"));
  EXPECT_FALSE(KeyExists(win::HKEY_LOCAL_MACHINE, std::string(kWaveMediaKey) + "\\vsound.drv<0000>"));
  EXPECT_TRUE(fs::exists(Inf() / "oem2.inf"));
}

TEST_F(InstallerTest, InstallingAgainChangesNothing) {
  InstallOrFail({.cards = 2});
  // The registry file and both profile files are compared byte for byte, so any rewrite that
  // reorders or duplicates entries fails.
  const std::vector<fs::path> files = {host.Root() / "registry.reg", host.WindowsDir() / "system.ini",
                                       host.WindowsDir() / "control.ini"};
  std::vector<std::string> before;
  for (const fs::path& file : files) before.push_back(ReadAll(file));
  InstallOrFail({.cards = 2});
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(ReadAll(files[i]), before[i]) << files[i];
}

TEST_F(InstallerTest, RefusesBadCardCountsAndHostFailures) {
  // Zero, five and minus one cards are all refused with an error naming the card count, and
  // nothing is copied.
  for (int cards : {0, 5, -1}) {
    std::string error;
    EXPECT_FALSE(vcard::Install({.cards = cards}, &error)) << cards;
    EXPECT_NE(error.find("card count"), std::string::npos) << error;
  }
  EXPECT_FALSE(fs::exists(host.SystemDir() / "Zelto.DRV"));

  // Writing an entry first makes sure system.ini exists, so it can be marked read-only and the
  // installer's profile write then fails.
  ASSERT_TRUE(win::WritePrivateProfileStringA("boot", "shell", "Explorer.exe", "system.ini"));
  ASSERT_TRUE(win::SetFileAttributesA("C:\\WINDOWS\\system.ini", win::FILE_ATTRIBUTE_READONLY));
  std::string error;
  EXPECT_FALSE(vcard::Install({}, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
