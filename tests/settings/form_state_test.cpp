// The settings file: which components go in and in which order, value encodings, the effects of
// setting a loaded value, the tag mask, events between components, failures, and section names
// that the file format cannot hold. Everything goes through a real file in the host's Windows
// directory.
#include "settings/form_state.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "controls/controls_fixture.h"
#include "host/win/exceptions.h"
#include "host/win/profile.h"
#include "settings/settings_session.h"
#include "state_form.h"
#include "support/file_replacements.h"

namespace {

using namespace forms;
using settings::LoadFormState;
using settings::SaveFormState;
using zelto::test::StateForm;
using Log = std::vector<std::string>;

// This is a bare file name; FilePath shows that the settings code places the file in the host's
// Windows directory.
constexpr const char* kFile = "Zeltomix.ini";

class FormStateTest : public zelto::test::ControlsTest {
 protected:
  // Each test gets a fresh StateForm whose handlers append entries to log, so tests can see which
  // handlers ran and in what order.
  void SetUp() override {
    ControlsTest::SetUp();
    form = new StateForm(&log);
  }

  std::filesystem::path FilePath() const { return host.WindowsDir() / kFile; }
  // Bytes are read unchanged so tests can compare exact \r\n line ends. A file that does not exist
  // reads as an empty string.
  std::string FileText() const {
    std::ifstream in(FilePath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The Windows directory is created first because a fresh host need not have one yet.
  void WriteFile(const std::string& text) const {
    std::filesystem::create_directories(host.WindowsDir());
    std::ofstream(FilePath(), std::ios::binary) << text;
  }
  // Returns the key names of one section in file order, used to compare which components were
  // written.
  std::vector<std::string> Keys(const std::string& section) const { return win::TIniFile(kFile).ReadSection(section); }

  Log log;
  StateForm* form = nullptr;
};

TEST_F(FormStateTest, SavesEveryStoredKindInOwnershipOrderThenTheGeometry) {
  form->SetShowHint(true);
  // The arguments after the file name are a suffix added to the section name (here giving Analog
  // Inputs Studio), a tag mask where 0 takes every component, and whether to store the geometry.
  SaveFormState(form, kFile, " Studio", 0, true);
  // Component keys come first in the form's ownership order, booleans written as 1 or 0. The
  // geometry follows as Top, Left, Width and Height, then Hints.
  EXPECT_EQ(FileText(),
            "[Analog Inputs Studio]\r\n"
            "pnChecks=1\r\n"
            "chkPeakMeter=1\r\n"
            "chkLink12=0\r\n"
            "Slider1=40\r\n"
            "Meter1=1\r\n"
            "Bar1=1\r\n"
            "edName=hello\r\n"
            "pgMain=2\r\n"
            "Route00000000=1\r\n"
            "Mute00000001=0\r\n"
            "boxSource=1\r\n"
            "Top=20\r\n"
            "Left=10\r\n"
            "Width=400\r\n"
            "Height=300\r\n"
            "Hints=1\r\n");
  // Saving runs no handler, so the log stays empty.
  EXPECT_TRUE(log.empty());
}

TEST_F(FormStateTest, RoundTripRestoresEveryKindAndTheGeometry) {
  form->SetShowHint(true);
  SaveFormState(form, kFile, " Studio", 0, true);

  // Every stored value is changed away from what was saved, so each check below proves that the
  // load set it.
  form->pnChecks->SetVisible(false);
  form->chkPeakMeter->SetChecked(false);
  form->chkLink12->SetChecked(true);
  form->Slider1->SetPosition(100);
  form->Meter1->SetVisible(false);
  form->edName->SetText("other");
  form->pgMain->SetActivePageIndex(0);
  form->Route00000000->SetDown(false);
  form->Mute00000001->SetDown(true);
  form->boxSource->SetItemIndex(2);
  form->SetBounds(50, 60, 300, 200);
  form->SetShowHint(false);

  LoadFormState(form, kFile, " Studio", 0, true);
  EXPECT_TRUE(form->pnChecks->Visible());
  EXPECT_TRUE(form->chkPeakMeter->Checked());
  EXPECT_FALSE(form->chkLink12->Checked());
  EXPECT_EQ(form->Slider1->Position(), 40);
  EXPECT_TRUE(form->Meter1->Visible());
  EXPECT_EQ(form->edName->Text(), "hello");
  EXPECT_EQ(form->pgMain->ActivePageIndex(), 2);
  EXPECT_TRUE(form->Route00000000->Down());
  EXPECT_FALSE(form->Mute00000001->Down());
  EXPECT_EQ(form->boxSource->ItemIndex(), 1);
  EXPECT_EQ(form->BoundsRect(), Bounds(10, 20, 400, 300));
  EXPECT_TRUE(form->ShowHint());
}

// Under every mask shown, the first three components are written; only mask 0 writes all eleven.
TEST_F(FormStateTest, TagMaskSelectsComponentsToWrite) {
  struct Case {
    std::int32_t mask;
    std::vector<std::string> keys;
  } cases[] = {
      {-1, {"pnChecks", "chkPeakMeter", "chkLink12"}},
      {0,
       {"pnChecks", "chkPeakMeter", "chkLink12", "Slider1", "Meter1", "Bar1", "edName", "pgMain", "Route00000000",
        "Mute00000001", "boxSource"}},
      {1, {"pnChecks", "chkPeakMeter", "chkLink12", "Mute00000001"}},  // (Tag AND 1) = 1
  };
  for (const Case& c : cases) {
    // Each mask gets its own section, so the cases do not overwrite each other's keys.
    const std::string suffix = " mask" + std::to_string(c.mask);
    SaveFormState(form, kFile, suffix, c.mask, false);
    EXPECT_EQ(Keys("Analog Inputs" + suffix), c.keys) << "mask " << c.mask;
  }
}

TEST_F(FormStateTest, TagMaskSelectsComponentsToRead) {
  // Three values are stored here. With mask -1 only chkLink12 is read, while Slider1 and edName
  // keep their defaults of 40 and hello.
  WriteFile("[Analog Inputs]\r\nchkLink12=1\r\nSlider1=90\r\nedName=stored\r\n");
  LoadFormState(form, kFile, "", -1, false);
  EXPECT_TRUE(form->chkLink12->Checked());
  EXPECT_EQ(form->Slider1->Position(), 40);
  EXPECT_EQ(form->edName->Text(), "hello");
  // Only the check box's handler ran: under mask -1 the fader and the speed buttons were not
  // touched, whereas a mask 0 load also logs Slider1.
  EXPECT_EQ(log, Log{"chkLink12"});

  LoadFormState(form, kFile, "", 0, false);
  EXPECT_EQ(form->Slider1->Position(), 90);
  EXPECT_EQ(form->edName->Text(), "stored");
}

TEST_F(FormStateTest, ValueEncodingsOnLoad) {
  // The text is 3000 characters, longer than the 2047 that a load keeps.
  const std::string longText(3000, 'x');
  WriteFile(
      "[Analog Inputs]\r\n"
      "chkPeakMeter=no\r\n"  // no number: the current state stays
      "chkLink12=2\r\n"      // any value but 0 is true
      "Slider1=0x1F\r\n"
      "boxSource=$2\r\n"
      "edName=" + longText + "\r\n"
      "Top=0x20\r\n"
      "Left=$10\r\n"
      "Width=0X12C\r\n"
      "Height=abc\r\n"
      "Hints=5\r\n");
  LoadFormState(form, kFile, "", 0, false);
  EXPECT_TRUE(form->chkPeakMeter->Checked());
  EXPECT_TRUE(form->chkLink12->Checked());
  // 0x1F is read as hex, giving 31. $2 is read as hex as well, giving item 2.
  EXPECT_EQ(form->Slider1->Position(), 31);
  EXPECT_EQ(form->boxSource->ItemIndex(), 2);
  EXPECT_EQ(form->edName->Text(), longText.substr(0, 2047));
  // When the last argument is false, Top, Left, Width, Height and Hints are all ignored.
  EXPECT_EQ(form->BoundsRect(), Bounds(10, 20, 400, 300)) << "geometry only when asked";
  EXPECT_FALSE(form->ShowHint());

  LoadFormState(form, kFile, "", 0, true);
  // Top=0x20 gives 32, Left=$10 gives 16 and Width=0X12C gives 300. Height=abc is not a number, so
  // 300 stays. Hints=5 counts as true.
  EXPECT_EQ(form->BoundsRect(), Bounds(16, 32, 300, 300));
  EXPECT_TRUE(form->ShowHint());
}

TEST_F(FormStateTest, AStoredPlaceBeyondSixteenBitsIsTakenToItsEdge) {
  WriteFile(
      "[Analog Inputs]\r\n"
      "Top=2147483647\r\n"
      "Left=-2147483648\r\n"
      "Width=2147483647\r\n");
  // Values beyond 16 bits are clamped: Left -2147483648 becomes -32768, and Top and Width
  // 2147483647 become 32767. They are read back after Show, so the clamp holds once the window is
  // shown.
  LoadFormState(form, kFile, "", 0, true);
  form->Show();
  EXPECT_EQ(form->Left(), -32768);
  EXPECT_EQ(form->Top(), 32767);
  EXPECT_EQ(form->Width(), 32767);
}

TEST_F(FormStateTest, LoadedValuesSetOffWhatTheControlsDo) {
  // Every value as it already is: only faders and speed buttons run their handlers.
  SaveFormState(form, kFile, "", 0, false);
  // Slider1 and both speed buttons log even though nothing changed. The check boxes, the panel and
  // the edit stay silent.
  LoadFormState(form, kFile, "", 0, false);
  EXPECT_EQ(log, (Log{"Slider1", "Route00000000", "Mute00000001"}));

  // Changed values: the check box runs its click handler; the panel, the edit's own rules aside,
  // runs nothing.
  log.clear();
  // pnChecks=0 hides the panel without a log entry. chkLink12 and edName change and so log, in
  // ownership order among the rest.
  WriteFile("[Analog Inputs]\r\npnChecks=0\r\nchkLink12=1\r\nedName=new\r\n");
  LoadFormState(form, kFile, "", 0, false);
  EXPECT_FALSE(form->pnChecks->Visible());
  EXPECT_EQ(log, (Log{"chkLink12", "Slider1", "edName", "Route00000000", "Mute00000001"}));
}

// A speed button logs its click handler after every load, even when no key is stored. The extra
// Route00000000 down entry appears only when that button goes from up to down; Mute00000001 never
// logs one.
TEST_F(FormStateTest, SpeedButtonsRunTheirClickHandlerAfterEverySet) {
  struct Case {
    bool downBefore;
    const char* stored;  // null: no key
    bool downAfter;
    Log log;
  } cases[] = {
      {true, "0", false, {"Route00000000", "Mute00000001"}},
      {false, "0", false, {"Route00000000", "Mute00000001"}},
      {true, "1", true, {"Route00000000", "Mute00000001"}},
      {false, "1", true, {"Route00000000 down", "Route00000000", "Mute00000001"}},
      {false, nullptr, false, {"Route00000000", "Mute00000001"}},
  };
  for (const Case& c : cases) {
    form->Route00000000->SetDown(c.downBefore);
    form->Mute00000001->SetDown(c.downBefore);
    std::string section = "[Analog Inputs]\r\n";
    if (c.stored) section += std::string("Route00000000=") + c.stored + "\r\nMute00000001=" + c.stored + "\r\n";
    WriteFile(section);
    log.clear();
    LoadFormState(form, kFile, "", 0, false);
    const std::string what = std::string(c.downBefore ? "down" : "up") + " and " + (c.stored ? c.stored : "none");
    EXPECT_EQ(form->Route00000000->Down(), c.downAfter) << what;
    EXPECT_EQ(form->Mute00000001->Down(), c.downAfter) << what;
    // Slider1 logs on every load, ahead of the speed buttons.
    Log expected{"Slider1"};
    expected.insert(expected.end(), c.log.begin(), c.log.end());
    EXPECT_EQ(log, expected) << what;
  }
}

TEST_F(FormStateTest, PendingEventsAreHandledBetweenComponentsOnLoadOnly) {
  // The handler posts a message during the load. Its posted entry appearing before Slider1 shows
  // that pending messages are handled between components.
  form->chkLink12->OnClick = [this](TObject*) {
    log.push_back("chkLink12");
    win::PostMessageA(form->Handle(), zelto::test::kLoggedMessage, 0, 0);
  };
  WriteFile("[Analog Inputs]\r\nchkLink12=1\r\n");
  LoadFormState(form, kFile, "", 0, false);
  EXPECT_EQ(log, (Log{"chkLink12", "posted", "Slider1", "Route00000000", "Mute00000001"}));

  log.clear();
  // On a save, the same posted message stays queued until ProcessPendingMessages handles it.
  win::PostMessageA(form->Handle(), zelto::test::kLoggedMessage, 0, 0);
  SaveFormState(form, kFile, "", 0, true);
  EXPECT_TRUE(log.empty());
  win::host::ProcessPendingMessages();
  EXPECT_EQ(log, Log{"posted"});
}

// The form starts with page 2 active, as the save test shows. A missing file sets it to 0 while
// every other component keeps its value, and the load creates no file.
TEST_F(FormStateTest, MissingFileKeepsEveryComponentButThePageControl) {
  form->SetShowHint(true);
  LoadFormState(form, kFile, " nowhere", 0, true);
  EXPECT_TRUE(form->pnChecks->Visible());
  EXPECT_TRUE(form->chkPeakMeter->Checked());
  EXPECT_EQ(form->Slider1->Position(), 40);
  EXPECT_EQ(form->edName->Text(), "hello");
  EXPECT_EQ(form->pgMain->ActivePageIndex(), 0);
  EXPECT_TRUE(form->Route00000000->Down());
  EXPECT_EQ(form->boxSource->ItemIndex(), 1);
  EXPECT_EQ(form->BoundsRect(), Bounds(10, 20, 400, 300));
  EXPECT_TRUE(form->ShowHint());
  EXPECT_FALSE(std::filesystem::exists(FilePath()));
}

TEST_F(FormStateTest, FaderOutOfRangeEndsTheLoadAtThatComponent) {
  // chkLink12 comes before Slider1 and is applied. Slider1=101 is outside the fader's range and
  // throws. edName and Route00000000 after it are never applied.
  WriteFile("[Analog Inputs]\r\nchkLink12=1\r\nSlider1=101\r\nedName=later\r\nRoute00000000=0\r\n");
  try {
    LoadFormState(form, kFile, "", 0, false);
    FAIL() << "no range error";
  } catch (const controls::ERangeError& error) {
    EXPECT_STREQ(error.what(), "Wert für Position liegt außerhalb von Min und Max");
  }
  EXPECT_TRUE(form->chkLink12->Checked());
  EXPECT_EQ(form->Slider1->Position(), 40);
  EXPECT_EQ(form->edName->Text(), "hello");
  EXPECT_TRUE(form->Route00000000->Down());
  EXPECT_EQ(log, Log{"chkLink12"});
}

TEST_F(FormStateTest, PageIndexOutsideThePagesEndsTheLoad) {
  // Page index 3 is past the last page, 2. Slider1, which comes before pgMain, still logs, and the
  // active page stays 2.
  WriteFile("[Analog Inputs]\r\npgMain=3\r\n");
  EXPECT_THROW(LoadFormState(form, kFile, "", 0, false), EListError);
  EXPECT_EQ(form->pgMain->ActivePageIndex(), 2);
  EXPECT_EQ(log, Log{"Slider1"});
}

// The save ends at the page control, before anything reached the file: no half-saved window.
TEST_F(FormStateTest, PageControlWithoutActivePageEndsTheSaveSilentlyWithNothingWritten) {
  WriteFile("[Analog Inputs]\r\nchkPeakMeter=0\r\n");
  // With no active page the save throws EAbort; the file left intact shows that this happens
  // before anything is written.
  form->pgMain->SetActivePage(nullptr);
  EXPECT_THROW(SaveFormState(form, kFile, "", 0, true), win::EAbort);
  EXPECT_EQ(FileText(), "[Analog Inputs]\r\nchkPeakMeter=0\r\n");
}

// Counted through the file system's notifications: a save is one replace of the file, and a
// save that changes nothing writes nothing.
TEST_F(FormStateTest, ASaveIsOneReplaceOfTheFile) {
  WriteFile("[Zelto]\r\nTop=1\r\n");
  // Counts replacements of this file from here on. The sequence 1, 0, 1 below shows that Take
  // returns the count since its last call.
  zelto::test::FileReplacements replacements(FilePath());
  SaveFormState(form, kFile, " Studio", 0, true);
  EXPECT_EQ(replacements.Take(), 1);
  // The form is unchanged, so the file's contents would be identical and nothing is written.
  SaveFormState(form, kFile, " Studio", 0, true);
  EXPECT_EQ(replacements.Take(), 0);
  form->chkLink12->SetChecked(true);
  SaveFormState(form, kFile, " Studio", 0, true);
  EXPECT_EQ(replacements.Take(), 1);
  // 16 keys: the 11 components plus Top, Left, Width, Height and Hints.
  EXPECT_EQ(Keys("Analog Inputs Studio").size(), 16u);
}

TEST_F(FormStateTest, RefusedWriteNamesTheFileAndLeavesItIntact) {
  // The first save creates the file, so the refused save below has contents to protect.
  SaveFormState(form, kFile, "", -1, true);
  const std::string before = FileText();
  // 0444 makes the file read-only. The check box changed next ensures that the following save has
  // something to write.
  ASSERT_EQ(::chmod(FilePath().c_str(), 0444), 0);
  form->chkLink12->SetChecked(true);
  try {
    SaveFormState(form, kFile, "", -1, true);
    FAIL() << "no write error";
  } catch (const win::EIniFileException& error) {
    EXPECT_STREQ(error.what(), "nach Zeltomix.ini kann nicht geschrieben werden");
  }
  EXPECT_EQ(FileText(), before);
}

// Inside a session of the file the saves gather in one copy, which the loads of the session
// read, and reach the disk in one replace at the session's Commit; a session begun inside a
// running one joins it, and only the outer one writes. Afterwards saves write through again.
TEST_F(FormStateTest, ASessionGathersItsSavesIntoOneReplaceAtCommit) {
  std::filesystem::create_directories(host.WindowsDir());
  zelto::test::FileReplacements replacements(FilePath());
  {
    settings::TSettingsSession session(kFile);
    SaveFormState(form, kFile, " A", 0, true);
    form->chkPeakMeter->SetChecked(false);
    SaveFormState(form, kFile, " B", 0, false);
    {
      settings::TSettingsSession inner(kFile);
      form->chkLink12->SetChecked(true);
      SaveFormState(form, kFile, " C", 0, false);
      inner.Commit();
    }
    // The inner Commit wrote nothing because the inner session joined the outer one.
    EXPECT_EQ(replacements.Take(), 0);
    EXPECT_FALSE(std::filesystem::exists(FilePath()));
    // Section A is read from the session's copy. chkPeakMeter comes back true and chkLink12 false,
    // as saved in A, undoing the later changes to the form.
    LoadFormState(form, kFile, " A", 0, false);
    EXPECT_TRUE(form->chkPeakMeter->Checked());
    EXPECT_FALSE(form->chkLink12->Checked());
    session.Commit();
  }
  EXPECT_EQ(replacements.Take(), 1);
  win::TIniFile file(kFile);
  // Sections appear in the order in which they were first saved.
  EXPECT_EQ(file.ReadSections(), (std::vector<std::string>{"Analog Inputs A", "Analog Inputs B", "Analog Inputs C"}));
  EXPECT_EQ(file.ReadString("Analog Inputs B", "chkPeakMeter", "none"), "0");
  EXPECT_EQ(file.ReadString("Analog Inputs C", "chkLink12", "none"), "1");
  // Once the session has ended, every save writes to the file at once again.
  SaveFormState(form, kFile, " D", 0, false);
  EXPECT_EQ(replacements.Take(), 1);
}

// An error that ends the run unwinds the session: nothing the run wrote reaches the file.
TEST_F(FormStateTest, ASessionThatAnErrorEndsLeavesTheFileAsItWas) {
  // The exception destroys the session without Commit, so even the save of section A never reaches
  // the file.
  WriteFile("[Analog Inputs]\r\nchkPeakMeter=0\r\n");
  try {
    settings::TSettingsSession session(kFile);
    SaveFormState(form, kFile, " A", 0, true);
    form->pgMain->SetActivePage(nullptr);
    SaveFormState(form, kFile, " B", 0, true);
    session.Commit();
    FAIL() << "the save did not end";
  } catch (const win::EAbort&) {
  }
  EXPECT_EQ(FileText(), "[Analog Inputs]\r\nchkPeakMeter=0\r\n");
}

TEST_F(FormStateTest, SettingNameGoesIntoTheSectionAsTyped) {
  form->chkLink12->SetChecked(true);
  // A suffix may contain ] and blanks.
  SaveFormState(form, kFile, " a]b", -1, false);
  SaveFormState(form, kFile, " live set ", -1, false);
  form->chkLink12->SetChecked(false);
  SaveFormState(form, kFile, " a", -1, false);

  // Blanks inside the name stay; at the end of a section name the file format does not keep them.
  EXPECT_EQ(win::TIniFile(kFile).ReadSections(),
            (std::vector<std::string>{"Analog Inputs a]b", "Analog Inputs live set", "Analog Inputs a"}));
  LoadFormState(form, kFile, " a]b", -1, false);
  EXPECT_TRUE(form->chkLink12->Checked());
  LoadFormState(form, kFile, " a", -1, false);
  EXPECT_FALSE(form->chkLink12->Checked());
  // The file drops the trailing blank of this name, yet a load with the same name as typed still
  // finds the section.
  LoadFormState(form, kFile, " live set ", -1, false);
  EXPECT_TRUE(form->chkLink12->Checked());
}

// A line break would split the section's header line; a character outside Windows-1252 would be
// stored as '?' and meet another setting. Such a name is refused before anything is read or
// written, so the setting that the name would have met stays as it is.
TEST_F(FormStateTest, SettingNameThatTheFileCannotHoldIsRefused) {
  SaveFormState(form, kFile, " a b", 0, false);
  SaveFormState(form, kFile, " ????", 0, false);
  const std::string before = FileText();
  form->chkLink12->SetChecked(true);
  log.clear();
  const std::string expected =
      "Der Name kann nicht als Abschnitt in Zeltomix.ini stehen: er enthält einen Zeilenumbruch oder ein Zeichen "
      "außerhalb des Windows-Zeichensatzes.";
  // The names contain \n, \r, \r\n followed by a section header, characters outside Windows-1252,
  // and an embedded NUL. The last is built with an explicit length so that the NUL stays in the
  // string.
  for (const std::string& name : std::vector<std::string>{" a\nb", " a\rb", " a\r\n[Zelto]", " \xD0\x96\xD0\x96\xD0\x96\xD0\x96", std::string(" a\0b", 4)}) {
    try {
      SaveFormState(form, kFile, name, 0, false);
      ADD_FAILURE() << "saved" << name;
    } catch (const win::EIniFileException& error) {
      EXPECT_EQ(error.what(), expected);
    }
    // A load refuses the same names before reading anything, so chkLink12 stays set and no handler
    // runs.
    EXPECT_THROW(LoadFormState(form, kFile, name, 0, true), win::EIniFileException);
  }
  EXPECT_EQ(FileText(), before);
  EXPECT_TRUE(form->chkLink12->Checked());
  EXPECT_TRUE(log.empty());
}

}  // namespace
