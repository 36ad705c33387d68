// The removal procedure in-process, with a window stand-in that records what the procedure shows.
#include "remover/removal_procedure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/win/files.h"
#include "host/win/gui/messagebox.h"
#include "host/win/paths.h"
#include "host/win/profile.h"
#include "host/win/registry.h"
#include "removal_checks.h"
#include "remover/card_identifiers.h"
#include "support/temp_host.h"
#include "vcard/service/card_identifiers.h"

namespace {

using remover_test::KeyExists;
using remover_test::WindowsFileExists;

struct Box {
  std::string text;
  std::string caption;
  win::UINT flags;
};

class RecordingView : public remover::RemovalView {
 public:
  std::vector<std::string> events;
  std::vector<Box> boxes;
  int finalAnswer = win::IDNO;

  void SetAction(const std::string& text) override { events.push_back("action " + text); }
  void SetProgress(int position) override { events.push_back("progress " + std::to_string(position)); }
  void ProcessMessages() override { events.push_back("pump"); }
  int ShowMessage(const std::string& text, const std::string& caption, win::UINT flags) override {
    events.push_back("box " + caption);
    boxes.push_back({text, caption, flags});
    return (flags & win::MB_TYPEMASK) == win::MB_YESNO ? finalAnswer : win::IDOK;
  }
  void CloseWindow() override { events.push_back("close"); }
};

void WriteText(const std::string& windowsPath, const std::string& text) {
  const std::filesystem::path path = win::host::MapPath(windowsPath);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

void WriteKey(win::HKEY root, const std::string& key, const std::string& name = {}, const std::string& value = {}) {
  win::TRegistry reg;
  reg.SetRootKey(root);
  ASSERT_TRUE(reg.OpenKey(key, true)) << key;
  if (!name.empty()) reg.WriteString(name, value);
}

class RemovalTest : public zelto::test::HostTest {
 protected:
  // The host as the program start leaves it: the card installed, its driver file deleted.
  void InstallCard() {
    remover_test::InstallTwoCards();
    ASSERT_TRUE(win::DeleteFile(win::host::SystemDirectory() + "\\Zelto.DRV"));
  }
  void Run() {
    state.pathBuffer = win::host::SystemDirectory();
    remover::TRemovalProcedure(view, state).Execute();
  }
  int Count(const std::string& event) const { return static_cast<int>(std::count(view.events.begin(), view.events.end(), event)); }
  // The procedure ended with the window closed, once, as its last act.
  void ExpectClosedOnce() {
    ASSERT_FALSE(view.events.empty());
    EXPECT_EQ(view.events.back(), "close");
    EXPECT_EQ(Count("close"), 1);
  }

  RecordingView view;
  remover::RemoverState state;
};

const char* const kFinalQuestion =
    "Zelto components successfully removed.\r\nIt is necessary to restart windows. Do you want to do this now?";

// On a system without any of the card's entries every step finds nothing and still reports
// itself; each label and each bar change is followed by a repaint.
TEST_F(RemovalTest, EveryStepReportsItselfOnAnEmptySystem) {
  Run();
  const std::vector<std::string> expected = {
      "action Updating registry ... ",           "pump", "progress 20",  "pump",
      "action Updating system.ini ... ",         "pump", "progress 40",  "pump",
      "action Updating control.ini ... ",        "pump", "progress 60",  "pump",
      "action Deleting common driver files ... ", "pump",
      "action Deleting private driver files ... ", "pump", "progress 80", "pump",
      "action Updating windows driver database ... ", "pump", "progress 100", "pump",
      "action Ready.",                           "pump", "box Info",     "close"};
  EXPECT_EQ(view.events, expected);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, kFinalQuestion);
  EXPECT_EQ(view.boxes[0].flags, win::MB_ICONINFORMATION | win::MB_YESNO);
  EXPECT_FALSE(state.restart);
}

TEST_F(RemovalTest, OnlyYesToTheFinalQuestionAsksForARestart) {
  for (int answer : {win::IDYES, win::IDNO}) {
    view = RecordingView();
    view.finalAnswer = answer;
    state.restart = false;
    Run();
    EXPECT_EQ(state.restart, answer == win::IDYES) << answer;
  }
}

// The remover keeps its own copies of the card's identifiers; installing a card and removing it
// proves that they agree with the installer's.
TEST_F(RemovalTest, RemovesTheInstalledCardAndLeavesOtherProducts) {
  InstallCard();
  EXPECT_EQ(remover::CardEnumKey(), vcard::CardEnumKey());
  Run();
  remover_test::ExpectCardRemoved();
  remover_test::ExpectOthersKept();
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, kFinalQuestion);
  ExpectClosedOnce();
}

// A registry key that cannot be deleted ends the procedure with code 1 naming it; what later
// steps would remove is all still there.
TEST_F(RemovalTest, UndeletableRegistryKeyEndsWithItsName) {
  const std::string waveMedia = "System\\CurrentControlSet\\Control\\MediaResources\\Wave\\zelto.drv<0002>";
  const std::string software = "System\\CurrentControlSet\\Services\\Class\\MEDIA\\0001";
  for (const auto& [root, key] : std::vector<std::pair<win::HKEY, std::string>>{
           {win::HKEY_LOCAL_MACHINE, vcard::CardEnumKey()},
           {win::HKEY_LOCAL_MACHINE, vcard::CardRevisionKey(2)},
           {win::HKEY_LOCAL_MACHINE, "SOFTWARE\\ASIO\\ASIO Zelto"},
           {win::HKEY_CLASSES_ROOT, std::string("CLSID\\{") + vcard::kAsioClassId + "}"},
           {win::HKEY_LOCAL_MACHINE, software},
           {win::HKEY_LOCAL_MACHINE, waveMedia}}) {
    SCOPED_TRACE(key);
    zelto::test::TempHost fresh;
    view = RecordingView();
    InstallCard();
    ASSERT_TRUE(win::host::SetKeyDeletable(root, key, false));
    Run();
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "Error while removing Zelto components.\r\nCould not remove registry entry " + key + ".");
    EXPECT_EQ(view.boxes[0].caption, "Error");
    EXPECT_EQ(view.boxes[0].flags, win::MB_ICONERROR | win::MB_OK);
    EXPECT_EQ(view.events.end()[-3], "action Error.");
    ExpectClosedOnce();
    EXPECT_FALSE(state.restart);
    EXPECT_TRUE(KeyExists(root, key));
    EXPECT_TRUE(win::TIniFile("system.ini").SectionExists("Zelto"));
    EXPECT_TRUE(WindowsFileExists("C:\\WINDOWS\\SYSTEM\\Zelto.VXD"));
  }
}

// The run values that stay would start the mixer manager again at the next logon: a run key
// that cannot be opened, or a value that cannot be deleted, ends the procedure naming it.
TEST_F(RemovalTest, RunValuesThatStayAreAFailure) {
  const std::string runKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  const struct {
    bool values;        // whether the run key holds the manager's values (else it is missing)
    std::string named;  // what the error names
  } cases[] = {{true, runKey + "\\ZeltoManager"}, {false, runKey}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    zelto::test::TempHost fresh;
    view = RecordingView();
    if (c.values) {
      WriteKey(win::HKEY_LOCAL_MACHINE, runKey, "ZeltoManager", "C:\\WINDOWS\\ZELTO95.EXE");
      WriteKey(win::HKEY_LOCAL_MACHINE, runKey, "RunZeltoManager", "C:\\WINDOWS\\ZELTO95.EXE");
    } else {
      WriteKey(win::HKEY_LOCAL_MACHINE, "Software\\Other");
    }
    // Nothing else of the card is there: the run values are the registry step's only change.
    std::filesystem::permissions(win::host::RegistryFile(), std::filesystem::perms::owner_read);
    Run();
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "Error while removing Zelto components.\r\nCould not remove registry entry " + c.named + ".");
    EXPECT_EQ(Count("progress 20"), 0);
    EXPECT_FALSE(state.restart);
    ExpectClosedOnce();
    std::filesystem::permissions(win::host::RegistryFile(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
}

TEST_F(RemovalTest, FilesThatCannotBeDeleted) {
  struct Case {
    const char* name;
    std::vector<std::string> readOnly;
    std::vector<std::string> inUse;
    bool reported;
  };
  const std::vector<Case> cases = {
      {"kernel module in use: kept without a word", {}, {"C:\\WINDOWS\\SYSTEM\\Zelto.VXD"}, false},
      {"read-only settings file", {"C:\\WINDOWS\\Zeltomix.ini"}, {}, true},
      {"private driver file in use", {}, {"C:\\WINDOWS\\SYSTEM\\Zeltodp.rbt"}, true},
      {"two failures, one report", {"C:\\WINDOWS\\SYSTEM\\Zeltodr.rbt", "C:\\WINDOWS\\Zeltomix.ini"}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zelto::test::TempHost fresh;
    view = RecordingView();
    InstallCard();
    for (const std::string& file : c.readOnly) {
      ASSERT_TRUE(win::SetFileAttributesA(file.c_str(), win::FILE_ATTRIBUTE_READONLY));
    }
    std::vector<std::unique_ptr<win::host::FileInUseLock>> locks;
    for (const std::string& file : c.inUse) {
      locks.push_back(std::make_unique<win::host::FileInUseLock>(win::host::MapPath(file)));
    }
    Run();
    const std::string info =
        "Could not remove all driver files. This is not critical because this files will be overwritten by new "
        "driver files.";
    ASSERT_EQ(view.boxes.size(), c.reported ? 2u : 1u);
    if (c.reported) {
      EXPECT_EQ(view.boxes[0].text, info);
      EXPECT_EQ(view.boxes[0].caption, "Info");
      EXPECT_EQ(view.boxes[0].flags, win::MB_ICONINFORMATION | win::MB_OK);
      // Reported after the attempts, before the bar reaches 80; then the procedure goes on.
      const auto box = std::find(view.events.begin(), view.events.end(), "box Info");
      EXPECT_EQ(box[1], "progress 80");
    }
    EXPECT_EQ(view.boxes.back().text, kFinalQuestion);
    for (const std::string& file : c.readOnly) EXPECT_TRUE(WindowsFileExists(file)) << file;
    for (const std::string& file : c.inUse) EXPECT_TRUE(WindowsFileExists(file)) << file;
    EXPECT_FALSE(WindowsFileExists("C:\\WINDOWS\\INF\\oem2.inf"));
  }
}

TEST_F(RemovalTest, SetupInformationFilesThatNameTheDriver) {
  struct File {
    const char* path;
    const char* text;
    bool deleted;
  };
  const std::vector<File> files = {
      {"C:\\WINDOWS\\INF\\oem7.inf", "[Version]\r\nHKR,Drivers\\wave\\zElTo.dRv,Description\r\n[Strings]\r\n", true},
      {"C:\\WINDOWS\\INF\\OEM9.INF", "ZELTO.DRV", true},
      {"C:\\WINDOWS\\INF\\oem8.inf", "[Files]\r\nZelto.VXD\r\nZelto .DRV\r\nZeltoMid.DRV\r\n", false},
      {"C:\\WINDOWS\\INF\\ZELTO.INF", "Zelto.DRV\r\n", false},
      {"C:\\WINDOWS\\oem3.inf", "Zelto.DRV\r\n", false},
      {"C:\\WINDOWS\\INF\\OTHER\\MakerCard.inf", "[Version]\nline\nlast line names zelto.drv", true},
      {"C:\\WINDOWS\\INF\\OTHER\\notes.txt", "Zelto.DRV\r\n", false},
      {"C:\\WINDOWS\\INF\\OTHER\\SUB\\oem4.inf", "Zelto.DRV\r\n", false},
      {"C:\\WINDOWS\\INF\\OTHER\\Other.inf", "", false},
  };
  for (const File& file : files) WriteText(file.path, file.text);
  Run();
  for (const File& file : files) EXPECT_EQ(WindowsFileExists(file.path), !file.deleted) << file.path;
  EXPECT_EQ(view.boxes.back().text, kFinalQuestion);
}

// A file that names the driver but cannot be deleted ends the procedure with code 5; a read-only
// file that does not name it is only read.
TEST_F(RemovalTest, ReadOnlySetupInformationFiles) {
  for (const bool namesDriver : {true, false}) {
    SCOPED_TRACE(namesDriver);
    zelto::test::TempHost fresh;
    view = RecordingView();
    WriteText("C:\\WINDOWS\\INF\\oem5.inf", namesDriver ? "CopyFiles=Zelto.drv\r\n" : "CopyFiles=other.drv\r\n");
    ASSERT_TRUE(win::SetFileAttributesA("C:\\WINDOWS\\INF\\oem5.inf", win::FILE_ATTRIBUTE_READONLY));
    Run();
    EXPECT_TRUE(WindowsFileExists("C:\\WINDOWS\\INF\\oem5.inf"));
    ASSERT_EQ(view.boxes.size(), 1u);
    if (namesDriver) {
      EXPECT_EQ(view.boxes[0].text, "Error while removing Zelto components.\r\nCould not delete .inf file(s).");
      EXPECT_EQ(view.boxes[0].caption, "Error");
      EXPECT_EQ(Count("progress 100"), 0);
    } else {
      EXPECT_EQ(view.boxes[0].text, kFinalQuestion);
    }
    ExpectClosedOnce();
  }
}

TEST_F(RemovalTest, SystemIniSectionsOfTheCardByTheirFirstWord) {
  const std::vector<std::pair<const char*, bool>> sections = {
      {"zelto", true},   {"Zelto Card 2", true}, {"ZELTO Extra Words", true}, {"ZeltoX", false},
      {"My Zelto", false}, {"Zelto2", false},    {"Zelto-Card", false},       {"boot", false}};
  for (const auto& [section, erased] : sections) {
    ASSERT_TRUE(win::WritePrivateProfileStringA(section, "Key", "1", "system.ini"));
  }
  Run();
  win::TIniFile system("system.ini");
  for (const auto& [section, erased] : sections) EXPECT_EQ(system.SectionExists(section), !erased) << section;
}

TEST_F(RemovalTest, WaveMediaResourcesAndTheirSoftwareKeys) {
  const std::string wave = "System\\CurrentControlSet\\Control\\MediaResources\\Wave\\";
  const std::string media = "System\\CurrentControlSet\\Services\\Class\\MEDIA\\";
  WriteKey(win::HKEY_LOCAL_MACHINE, media + "0000", "DriverDesc", "VSound");
  WriteKey(win::HKEY_LOCAL_MACHINE, media + "0008\\Drivers\\wave\\zelto.drv", "Driver", "zelto.drv");
  WriteKey(win::HKEY_LOCAL_MACHINE, wave + "vsound.drv<0000>", "SoftwareKey", media + "0000");
  WriteKey(win::HKEY_LOCAL_MACHINE, wave + "zelto.drv<0007>", "Driver", "zelto.drv");
  WriteKey(win::HKEY_LOCAL_MACHINE, wave + "Zelto.DRV<0008>", "SoftwareKey", media + "0008");
  WriteKey(win::HKEY_LOCAL_MACHINE, wave + "zelto.drv<000B>", "SoftwareKey", media + "0042");
  // Damaged values naming whole branches: the subkey goes, the branch stays.
  WriteKey(win::HKEY_LOCAL_MACHINE, wave + "zelto.drv<0009>", "SoftwareKey", "System");
  WriteKey(win::HKEY_LOCAL_MACHINE, wave + "zelto.drv<000A>", "SoftwareKey",
           "System\\CurrentControlSet\\Services\\Class\\MEDIA");
  Run();
  for (const char* gone : {"zelto.drv<0007>", "Zelto.DRV<0008>", "zelto.drv<000B>", "zelto.drv<0009>", "zelto.drv<000A>"}) {
    EXPECT_FALSE(KeyExists(win::HKEY_LOCAL_MACHINE, wave + gone)) << gone;
  }
  EXPECT_FALSE(KeyExists(win::HKEY_LOCAL_MACHINE, media + "0008"));
  EXPECT_TRUE(KeyExists(win::HKEY_LOCAL_MACHINE, wave + "vsound.drv<0000>"));
  EXPECT_TRUE(KeyExists(win::HKEY_LOCAL_MACHINE, media + "0000"));
  EXPECT_EQ(view.boxes.back().text, kFinalQuestion);
}

// A failure that is not one of the procedure's own (here system.ini cannot be written) ends it
// with the application's error box; the label is left as it was and no restart is offered.
TEST_F(RemovalTest, OtherFailuresAreReportedWithTheApplicationTitle) {
  InstallCard();
  ASSERT_TRUE(win::SetFileAttributesA("C:\\WINDOWS\\system.ini", win::FILE_ATTRIBUTE_READONLY));
  Run();
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].caption, "Zelto Deinstallation");
  EXPECT_FALSE(view.boxes[0].text.empty());
  EXPECT_EQ(view.boxes[0].flags & win::MB_ICONMASK, win::MB_ICONERROR);
  EXPECT_EQ(Count("action Error."), 0);
  EXPECT_EQ(Count("progress 40"), 0);
  ExpectClosedOnce();
  EXPECT_FALSE(state.restart);
  EXPECT_FALSE(KeyExists(win::HKEY_LOCAL_MACHINE, vcard::CardEnumKey()));
  EXPECT_TRUE(win::TIniFile("control.ini").ValueExists("MMCPL", "ZeltoApplet"));
}

// A registry file that cannot be read is an error, never "nothing to remove": the procedure
// ends with the application's error box before its first step is done and offers no restart.
TEST_F(RemovalTest, UnreadableRegistryEndsWithTheApplicationsErrorBox) {
  const std::filesystem::path file = win::host::RegistryFile();
  for (const char* damage : {"stray line\r\n", "\xEF\xBB\xBF", "[HKEY_LOCAL_MACHINE\\Broken\r\n"}) {
    InstallCard();
    std::string text;
    {
      std::ifstream in(file, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const bool atStart = std::string_view(damage).starts_with("\xEF");
    text = atStart ? damage + text : text + damage;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    view = RecordingView();
    state.restart = false;
    Run();
    ASSERT_EQ(view.boxes.size(), 1u) << damage;
    EXPECT_EQ(view.boxes[0].caption, "Zelto Deinstallation");
    EXPECT_NE(view.boxes[0].text.find("registry.reg"), std::string::npos) << view.boxes[0].text;
    EXPECT_EQ(view.boxes[0].flags & win::MB_ICONMASK, win::MB_ICONERROR);
    EXPECT_EQ(Count("progress 20"), 0) << damage;
    EXPECT_FALSE(state.restart);
    ExpectClosedOnce();
    EXPECT_TRUE(win::TIniFile("control.ini").ValueExists("MMCPL", "ZeltoApplet"));
    std::filesystem::remove(file);
  }
}

// control.ini that refuses the change fails the step: the applet entry is not reported as gone.
TEST_F(RemovalTest, RefusedControlIniUpdateIsAFailure) {
  InstallCard();
  ASSERT_TRUE(win::SetFileAttributesA("C:\\WINDOWS\\control.ini", win::FILE_ATTRIBUTE_READONLY));
  Run();
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].caption, "Zelto Deinstallation");
  EXPECT_EQ(view.boxes[0].text, "nach control.ini kann nicht geschrieben werden");
  EXPECT_EQ(Count("progress 40"), 1);
  EXPECT_EQ(Count("progress 60"), 0);
  EXPECT_FALSE(state.restart);
  ExpectClosedOnce();
  EXPECT_TRUE(win::TIniFile("control.ini").ValueExists("MMCPL", "ZeltoApplet"));
}

}  // namespace
