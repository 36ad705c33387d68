/*
 * Checks a simulated Windows host before and after a removal of the card. CardKeys, CardClassKey
 * and kCardFiles list what the card owns. ExpectCard tests every one of those entries against a
 * single flag, so ExpectCardRemoved and ExpectCardUntouched share one list and cannot drift apart.
 * ExpectOthersKept checks a fixed set of other products' keys, run values, ini sections and files
 * that a removal must leave alone. InstallTwoCards asks the installer for two cards plus the other
 * products' entries, and so prepares the host these checks are written against.
 */
#include "removal_checks.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/win/files.h"
#include "host/win/profile.h"
#include "vcard/service/card_identifiers.h"
#include "vcard/service/installer.h"

namespace remover_test {
namespace {

// Only the card's two value names under this key are checked, never the key itself, because the
// same key also holds other programs' values (SystemTray and ScanRegistry in ExpectOthersKept).
const std::string kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The trailing backslash lets a four-digit instance be appended: kMediaClass + "0001" gives the
// key ending in MEDIA\0001.
const std::string kMediaClass = "System\\CurrentControlSet\\Services\\Class\\MEDIA\\";
const std::string kWaveMedia = "System\\CurrentControlSet\\Control\\MediaResources\\Wave\\";

// The card's registry keys, written by the card's installer; the remover must name the same.
std::vector<std::string> CardKeys() {
  // For cards 1 and 2 there is one revision key, one media class instance and one wave resource
  // each. The neighbouring instances 0000 and 0005 are the ones ExpectOthersKept requires to stay.
  return {vcard::CardEnumKey(), vcard::CardRevisionKey(1), vcard::CardRevisionKey(2), "SOFTWARE\\ASIO\\ASIO Zelto",
          kMediaClass + "0001", kMediaClass + "0002", kWaveMedia + "zelto.drv<0001>", kWaveMedia + "zelto.drv<0002>"};
}
// The class key is built from the installer's own identifier, so it names exactly the key the
// installer wrote under HKEY_CLASSES_ROOT.
std::string CardClassKey() { return std::string("CLSID\\{") + vcard::kAsioClassId + "}"; }

// These are Windows-style paths, which win::FileExists resolves inside the test host. Other
// products' oem0/oem1 and INF files are kept apart in ExpectOthersKept.
const char* const kCardFiles[] = {"C:\\WINDOWS\\SYSTEM\\Zelto.VXD",   "C:\\WINDOWS\\SYSTEM\\Zeltocfg.dll",
                                  "C:\\WINDOWS\\SYSTEM\\Zeltodlg.dll", "C:\\WINDOWS\\SYSTEM\\Zelto95.exe",
                                  "C:\\WINDOWS\\SYSTEM\\Zeltodr.rbt",  "C:\\WINDOWS\\SYSTEM\\Zeltodp.rbt",
                                  "C:\\WINDOWS\\Zeltomix.ini",         "C:\\WINDOWS\\INF\\oem2.inf",
                                  "C:\\WINDOWS\\INF\\OTHER\\ZeltoZELTO.INF"};

// One flag drives every check below. A key or file that disagrees with the flag is streamed into
// the failure message, so the report names the offending entry.
void ExpectCard(bool present) {
  for (const std::string& key : CardKeys()) EXPECT_EQ(KeyExists(win::HKEY_LOCAL_MACHINE, key), present) << key;
  EXPECT_EQ(KeyExists(win::HKEY_CLASSES_ROOT, CardClassKey()), present);
  win::TRegistry reg;
  reg.SetRootKey(win::HKEY_LOCAL_MACHINE);
  // A run key that cannot be opened counts as holding no values. That is accepted only when the
  // card is expected to be gone.
  if (reg.OpenKeyReadOnly(kRunKey)) {
    EXPECT_EQ(reg.ValueExists("ZeltoManager"), present);
    EXPECT_EQ(reg.ValueExists("RunZeltoManager"), present);
  } else {
    EXPECT_FALSE(present) << "run key missing";
  }
  // Only these two exact section names are checked here; look-alike sections such as ZeltoX and My
  // Zelto must survive, and ExpectOthersKept checks that.
  win::TIniFile system("system.ini");
  EXPECT_EQ(system.SectionExists("Zelto"), present);
  EXPECT_EQ(system.SectionExists("Zelto Card 2"), present);
  EXPECT_EQ(win::TIniFile("control.ini").ValueExists("MMCPL", "ZeltoApplet"), present);
  for (const char* file : kCardFiles) EXPECT_EQ(win::FileExists(file), present) << file;
}

}  // namespace

// ASSERT_TRUE inside a void helper only returns from this helper. A caller goes on running after a
// failed install unless it checks for a fatal failure itself.
void InstallTwoCards() {
  std::string error;
  ASSERT_TRUE(vcard::Install({.cards = 2, .foreignEntries = true, .mixerSettings = true}, &error)) << error;
}

bool WindowsFileExists(const std::string& windowsPath) { return win::FileExists(windowsPath); }

void ExpectCardRemoved() { ExpectCard(false); }
void ExpectCardUntouched() { ExpectCard(true); }

// The entries chosen sit close to the card's own: similar names (ZeltoX, My Zelto, zeltomid.drv,
// ZELTOMID.INF) and neighbouring instance numbers. A removal that matches too loosely therefore
// fails here.
void ExpectOthersKept() {
  for (const std::string& key :
       {std::string("ENUM\\PCI\\VEN_7E57&DEV_0100"), std::string("ENUM\\PCI\\VEN_5A4C&DEV_0002"), kMediaClass + "0000",
        kMediaClass + "0005", kWaveMedia + "vsound.drv<0000>",
        std::string("System\\CurrentControlSet\\Control\\MediaResources\\midi\\zeltomid.drv<0005>"),
        std::string("SOFTWARE\\ASIO\\ASIO VSound")}) {
    EXPECT_TRUE(KeyExists(win::HKEY_LOCAL_MACHINE, key)) << key;
  }
  EXPECT_TRUE(KeyExists(win::HKEY_CLASSES_ROOT, "CLSID\\{9B1D4E60-2C3A-4F5B-8D7E-7E5700000100}"));
  // The run values are compared by content and not just by presence, so a rewrite of the run key
  // that changed them also fails.
  EXPECT_EQ(ReadValue(win::HKEY_LOCAL_MACHINE, kRunKey, "SystemTray"), "SysTray.Exe");
  EXPECT_EQ(ReadValue(win::HKEY_LOCAL_MACHINE, kRunKey, "ScanRegistry"), "scanregw.exe /autoscan");
  win::TIniFile system("system.ini");
  for (const char* section : {"ZeltoX", "My Zelto", "boot", "mci"}) EXPECT_TRUE(system.SectionExists(section)) << section;
  EXPECT_EQ(system.ReadString("drivers", "timer", ""), "timer.drv");
  EXPECT_TRUE(win::TIniFile("control.ini").ValueExists("MMCPL", "VSoundApplet"));
  for (const char* file : {"C:\\WINDOWS\\INF\\oem0.inf", "C:\\WINDOWS\\INF\\oem1.inf",
                           "C:\\WINDOWS\\INF\\OTHER\\VSoundVSOUND.INF", "C:\\WINDOWS\\INF\\OTHER\\ZeltoZELTOMID.INF"}) {
    EXPECT_TRUE(win::FileExists(file)) << file;
  }
}

}  // namespace remover_test
