// Loading and saving all settings from the control window's system menu, on a card that keeps the
// levels it is sent: the saved levels come back for an open window and for a closed one, a closed
// window stays closed, the control window's boxes follow its named section, an open window's
// check-box panel and height follow the section, and erasing a name there erases every window's
// section of that name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "card/driver_contract.h"
#include "host/forms/host.h"
#include "host/win/gui/messages.h"
#include "host/win/profile.h"
#include "mixer/window_probes.h"
#include "mixer/mixer_window.h"
#include "settings/mix_settings.h"
#include "shell/mix_control_wnd.h"
#include "shell_fixture.h"
#include "support/file_replacements.h"
#include "support/message_stepper.h"

namespace shell {
namespace {

using mixer::test::Fader;
using mixer::test::Find;
using win::host::WaveCall;
using win::host::WaveDirection;

using zelto::test::TStepper;

// What the named-settings dialog showed when a step answered it.
struct TDialogSeen {
  std::string description;
  forms::TComponent* owner = nullptr;
  std::vector<std::string> names;
};

class AllSettingsTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    AddCard(0);
    AddCard(1);
    // The card keeps the last pair value sent to each output and answers it when asked.
    win::host::RecordingWaveDriver* card = driver.get();
    driver->SetHandler([card](const WaveCall& call) -> std::optional<win::MMRESULT> {
      if (call.direction == WaveDirection::Out && call.message == card::WODM_SETVOLUME) {
        const auto value = static_cast<std::uint32_t>(call.dw1);
        card->SetBlock(WaveDirection::Out, call.device, card::WODM_GETVOLUME,
                       {static_cast<win::BYTE>(value), static_cast<win::BYTE>(value >> 8),
                        static_cast<win::BYTE>(value >> 16), static_cast<win::BYTE>(value >> 24)});
      }
      return std::nullopt;
    });
    InstallDrivers();
    MixControlWnd = new TMixControlWnd(nullptr);
    MixControlWnd->Show();
    stepper = new TStepper();
  }
  void TearDown() override {
    DestroyControlWindow();
    stepper->Free();
    win::host::ProcessPendingMessages();
    test::ShellTest::TearDown();
  }

  static settings::TfrmMixSettings* ShownDialog() {
    for (forms::TCustomForm* form : forms::host::TopLevelForms()) {
      auto* dialog = dynamic_cast<settings::TfrmMixSettings*>(form);
      if (dialog != nullptr && dialog->Modal()) return dialog;
    }
    return nullptr;
  }
  // Chooses the control window's system menu command; inside the dialog `act` runs, and then the
  // dialog closes with OK (or with Cancel when `ok` is false).
  TDialogSeen Command(win::UINT command, const std::function<void(settings::TfrmMixSettings*)>& act, bool ok) {
    TDialogSeen seen;
    stepper->Post([&] {
      settings::TfrmMixSettings* dialog = ShownDialog();
      if (dialog == nullptr) return;
      seen.description = dialog->lbDescription->Caption();
      seen.owner = dialog->Owner();
      for (int i = 0; i < dialog->lstNames->Items()->Count(); ++i) seen.names.push_back(dialog->lstNames->Items()->Strings(i));
      act(dialog);
      dialog->SetModalResult(ok ? forms::mrOk : forms::mrCancel);
    });
    win::SendMessageA(MixControlWnd->Handle(), win::WM_SYSCOMMAND, command, 0);
    return seen;
  }
  TDialogSeen SaveAll(const std::string& name) {
    return Command(CMD_SAVE_SETTINGS, [&](settings::TfrmMixSettings* d) { d->edName->SetText(name); }, true);
  }
  TDialogSeen LoadAll(const std::string& name) {
    return Command(CMD_LOAD_SETTINGS, [&](settings::TfrmMixSettings* d) { d->edName->SetText(name); }, true);
  }

  // Opens Analog Outputs, unlinks its first pair and sets the pair's faders.
  void OpenOutputsAt(int left, int right) {
    MixControlWnd->chkAnalogOutputs->SetChecked(true);
    ASSERT_NE(frmWaveLevel, nullptr);
    Find<forms::TCheckBox>(frmWaveLevel, "chkLink12")->SetChecked(false);
    Fader(frmWaveLevel, 1)->SetPosition(left);
    Fader(frmWaveLevel, 2)->SetPosition(right);
  }
  // The last pair value sent to the first output pair of the first card (device 0).
  std::uint32_t FirstPairOnCard() const {
    std::uint32_t value = 0xFFFFFFFF;
    for (const WaveCall& call : driver->Calls(card::WODM_SETVOLUME)) {
      if (call.device == 0) value = static_cast<std::uint32_t>(call.dw1);
    }
    return value;
  }
  static std::string Key(const std::string& section, const std::string& key) {
    return win::TIniFile(settings::kSettingsFileName).ReadString(section, key, "none");
  }

  // Stores the opposite of the named section's peak meter state in the window's automatic
  // section, so that a load of all settings changes what the window keeps as its own.
  static void FlipAutomaticPeakMeter(const std::string& caption, const std::string& name) {
    win::TIniFile file(settings::kSettingsFileName);
    const bool named = file.ReadBool(caption + " " + name, "chkPeakMeter", false);
    file.WriteBool(caption, "chkPeakMeter", !named);
    file.UpdateFile();
  }

  std::filesystem::path SettingsFile() const { return host.WindowsDir() / settings::kSettingsFileName; }
  std::string SettingsBytes() const {
    std::ifstream in(SettingsFile(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  TStepper* stepper = nullptr;
};

// Positions 100 and 9 as the driver's level words: the left fader in the low word.
constexpr std::uint32_t kStudioPair = 48498u | (24197u << 16);

TEST_F(AllSettingsTest, SavingAndLoadingAllPutsTheSavedLevelsBackOnTheCardForAnOpenWindow) {
  OpenOutputsAt(100, 9);
  const TDialogSeen saved = SaveAll("Studio");
  EXPECT_EQ(saved.description, "Alle Mixer Einstellungen speichern als ...");
  EXPECT_EQ(saved.owner, MixControlWnd);
  EXPECT_EQ(Key("Zelto Studio", "chkAnalogOutputs"), "1");
  EXPECT_EQ(Key("Zelto Studio", "chkSettings"), "0");
  EXPECT_EQ(Key("Zelto Studio", "Top"), "none");  // the control window's own section: no geometry
  EXPECT_EQ(Key("Analog Outputs Studio", "scrOut2"), "100");
  EXPECT_NE(Key("Analog Outputs Studio", "Height"), "none");

  Fader(frmWaveLevel, 1)->SetPosition(300);
  Fader(frmWaveLevel, 2)->SetPosition(300);
  Find<forms::TCheckBox>(frmWaveLevel, "chkLink12")->SetChecked(true);  // linked now: the load must not link
  driver->ClearCalls();
  const TDialogSeen loaded = LoadAll("Studio");
  EXPECT_EQ(loaded.description, "Alle Mixer Einstellungen laden aus ...");
  EXPECT_EQ(loaded.names, std::vector<std::string>{"Studio"});
  ASSERT_NE(frmWaveLevel, nullptr);
  EXPECT_TRUE(frmWaveLevel->Visible());
  EXPECT_FALSE(frmWaveLevel->LoadingFlag());
  EXPECT_EQ(Fader(frmWaveLevel, 1)->Position(), 100);
  EXPECT_EQ(Fader(frmWaveLevel, 2)->Position(), 9);
  EXPECT_EQ(FirstPairOnCard(), kStudioPair);
  EXPECT_FALSE(Find<forms::TCheckBox>(frmWaveLevel, "chkLink12")->Checked());
  // Nothing is left of the dialog.
  EXPECT_EQ(ShownDialog(), nullptr);
  for (forms::TCustomForm* form : forms::host::TopLevelForms()) {
    EXPECT_EQ(dynamic_cast<settings::TfrmMixSettings*>(form), nullptr);
  }
}

TEST_F(AllSettingsTest, AClosedWindowIsSavedFromTheCardAndLoadedOntoItAndStaysClosed) {
  OpenOutputsAt(100, 9);
  Find<forms::TCheckBox>(frmWaveLevel, "chkPeakMeter")->SetChecked(true);
  MixControlWnd->chkAnalogOutputs->SetChecked(false);
  ASSERT_EQ(frmWaveLevel, nullptr);
  SaveAll("Studio");  // the window is closed: its levels come from the card
  EXPECT_EQ(Key("Zelto Studio", "chkAnalogOutputs"), "0");
  EXPECT_EQ(Key("Analog Outputs Studio", "scrOut2"), "100");
  EXPECT_EQ(Key("Analog Outputs Studio", "scrOut1"), "9");
  EXPECT_EQ(Key("Analog Outputs Studio", "chkPeakMeter"), "1");
  EXPECT_EQ(frmWaveLevel, nullptr);
  EXPECT_TRUE(driver->OpenHandles().empty());

  OpenOutputsAt(300, 300);
  Find<forms::TCheckBox>(frmWaveLevel, "chkPeakMeter")->SetChecked(false);
  MixControlWnd->chkAnalogOutputs->SetChecked(false);
  ASSERT_EQ(Key("Analog Outputs", "chkPeakMeter"), "0");
  driver->ClearCalls();
  LoadAll("Studio");
  EXPECT_FALSE(MixControlWnd->chkAnalogOutputs->Checked());
  EXPECT_EQ(frmWaveLevel, nullptr);
  EXPECT_TRUE(driver->OpenHandles().empty());
  EXPECT_EQ(FirstPairOnCard(), kStudioPair);
  // The window keeps the loaded state as its own: its automatic section holds it now.
  EXPECT_EQ(Key("Analog Outputs", "chkPeakMeter"), "1");
  // Opened again, it shows what the card holds.
  MixControlWnd->chkAnalogOutputs->SetChecked(true);
  ASSERT_NE(frmWaveLevel, nullptr);
  EXPECT_EQ(Fader(frmWaveLevel, 1)->Position(), 100);
  EXPECT_EQ(Fader(frmWaveLevel, 2)->Position(), 9);
}

TEST_F(AllSettingsTest, TheControlWindowsBoxesFollowItsNamedSection) {
  const struct {
    const char* section;
    bool outputsOpen;
    bool onTop;
  } cases[] = {{"chkAnalogOutputs=1\nchkStayOnTop=1\n", true, true},
               {"chkAnalogOutputs=0\nchkStayOnTop=0\n", false, false},
               {"chkAnalogOutputs=1\n", true, false}};
  for (const auto& c : cases) {
    {
      win::TIniFile file(settings::kSettingsFileName);
      file.EraseSection("Zelto Studio");
      const std::string text = c.section;
      for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        file.WriteString("Zelto Studio", line.substr(0, line.find('=')), line.substr(line.find('=') + 1));
        start = end + 1;
      }
      file.UpdateFile();  // the section is on disk before the control window reads it
    }
    MixControlWnd->LoadAllSettings("Studio");
    EXPECT_EQ(MixControlWnd->chkAnalogOutputs->Checked(), c.outputsOpen) << c.section;
    EXPECT_EQ(frmWaveLevel != nullptr, c.outputsOpen) << c.section;
    EXPECT_TRUE(frmWaveLevel == nullptr || frmWaveLevel->Visible()) << c.section;
    EXPECT_EQ(MixControlWnd->chkStayOnTop->Checked(), c.onTop) << c.section;
  }
}

// The run handles pending messages between controls, so the user may click the window boxes
// while it holds a window: the clicks take effect when the run is through, never under it.
TEST_F(AllSettingsTest, BoxesClickedDuringALoadTakeEffectWhenItIsThrough) {
  OpenOutputsAt(100, 9);
  SaveAll("Studio");
  OpenOutputsAt(300, 300);
  bool clicked = false;
  std::function<void()> clickWhileTheOutputsLoad = [&] {
    if (clicked) return;
    if (frmWaveLevel == nullptr || !frmWaveLevel->LoadingFlag()) {
      stepper->Post(clickWhileTheOutputsLoad);  // not yet: look again at the next message
      return;
    }
    clicked = true;
    MixControlWnd->chkAnalogOutputs->SetChecked(false);  // the window under load
    MixControlWnd->chkDigitalOutputs->SetChecked(true);  // a window the run makes for the moment later
  };
  stepper->Post(clickWhileTheOutputsLoad);
  LoadAll("Studio");
  clicked = true;  // no more looking once the run is through
  win::host::ProcessPendingMessages();
  EXPECT_FALSE(MixControlWnd->chkAnalogOutputs->Checked());
  EXPECT_EQ(frmWaveLevel, nullptr);
  EXPECT_EQ(FirstPairOnCard(), kStudioPair);  // the load went through on the card
  EXPECT_TRUE(MixControlWnd->chkDigitalOutputs->Checked());
  ASSERT_NE(frmDigOut, nullptr);
  EXPECT_TRUE(frmDigOut->Visible());
}

TEST_F(AllSettingsTest, AnOpenWindowsCheckPanelAndHeightFollowTheSection) {
  OpenOutputsAt(100, 9);
  const int shownHeight = frmWaveLevel->Height();
  frmWaveLevel->CheckPanelToggle();  // hidden
  const int hiddenHeight = frmWaveLevel->Height();
  ASSERT_LT(hiddenHeight, shownHeight);
  SaveAll("Compact");
  frmWaveLevel->CheckPanelToggle();  // shown again
  ASSERT_EQ(frmWaveLevel->Height(), shownHeight);
  LoadAll("Compact");
  EXPECT_FALSE(frmWaveLevel->CheckPanel()->Visible());
  EXPECT_EQ(frmWaveLevel->Height(), hiddenHeight);
  EXPECT_EQ(frmWaveLevel->HeightLimit(), hiddenHeight);
}

// Every window's section goes to the file in one replace: the control window's own, the open
// window's and those of the windows made for the moment; on a load, the closing sections of the
// windows made for the moment. A load that changes none of them leaves the file alone.
TEST_F(AllSettingsTest, ARunReplacesTheFileOnce) {
  OpenOutputsAt(100, 9);
  zelto::test::FileReplacements replacements(SettingsFile());
  SaveAll("Studio");
  EXPECT_EQ(replacements.Take(), 1);
  EXPECT_EQ(Key("Zelto Studio", "chkAnalogOutputs"), "1");
  EXPECT_EQ(Key("Analog Outputs Studio", "scrOut2"), "100");
  EXPECT_NE(Key("Digital Output Studio", "Height"), "none");
  // Two windows made for the moment keep another state of their own now: the load changes both
  // closing sections.
  FlipAutomaticPeakMeter("Analog Inputs", "Studio");
  FlipAutomaticPeakMeter("Digital Input", "Studio");
  replacements.Take();
  LoadAll("Studio");
  EXPECT_EQ(replacements.Take(), 1);
  for (const std::string caption : {"Analog Inputs", "Digital Input"}) {
    EXPECT_EQ(Key(caption, "chkPeakMeter"), Key(caption + " Studio", "chkPeakMeter")) << caption;
  }
  LoadAll("Studio");
  EXPECT_EQ(replacements.Take(), 0);
  EXPECT_TRUE(boxes.empty());
}

// The file turns read-only once the run has begun: nothing of the run reaches the file, and the
// user learns it from one box naming the file.
TEST_F(AllSettingsTest, AWriteRefusedHalfWayLeavesTheFileAsItWas) {
  for (const bool load : {false, true}) {
    OpenOutputsAt(100, 9);
    SaveAll("Studio");
    // Open now and closed by the load: its closing section is written before the outputs'.
    MixControlWnd->chkDigitalOutputs->SetChecked(true);
    // Made for the moment after the outputs: the load changes its closing section.
    FlipAutomaticPeakMeter("Digital Input", "Studio");
    const std::string before = SettingsBytes();
    boxes.clear();
    // Posted from inside the dialog, the step runs at the first pending messages of the run, after
    // the control window's own section.
    Command(load ? CMD_LOAD_SETTINGS : CMD_SAVE_SETTINGS,
            [&](settings::TfrmMixSettings* d) {
              d->edName->SetText(load ? "Studio" : "Live");
              stepper->Post([&] { ::chmod(SettingsFile().c_str(), 0444); });
            },
            true);
    const std::string after = SettingsBytes();
    ::chmod(SettingsFile().c_str(), 0644);  // before any check, so that a failed one ends cleanly
    EXPECT_EQ(after, before) << (load ? "load" : "save");
    ASSERT_EQ(boxes.size(), 1u) << (load ? "load" : "save");
    EXPECT_EQ(boxes[0].text, "nach Zeltomix.ini kann nicht geschrieben werden");
    MixControlWnd->chkDigitalOutputs->SetChecked(false);
  }
}

TEST_F(AllSettingsTest, ACancelledDialogLoadsAndSavesNothing) {
  OpenOutputsAt(100, 9);
  Command(CMD_SAVE_SETTINGS, [](settings::TfrmMixSettings* d) { d->edName->SetText("Studio"); }, false);
  EXPECT_EQ(Key("Zelto Studio", "chkAnalogOutputs"), "none");
  EXPECT_EQ(Key("Analog Outputs Studio", "scrOut2"), "none");
  Command(CMD_SAVE_SETTINGS, [](settings::TfrmMixSettings* d) { d->edName->SetText(""); }, true);
  for (const std::string& section : win::TIniFile(settings::kSettingsFileName).ReadSections()) {
    EXPECT_TRUE(section == "Zelto" || section == "Analog Outputs") << section;
  }
}

TEST_F(AllSettingsTest, ErasingANameFromTheControlWindowsDialogErasesEveryWindowsSection) {
  win::host::SetMessageBoxHook([this](const win::host::MessageBoxInfo& box) -> std::optional<int> {
    boxes.push_back(box);
    return win::IDYES;
  });
  {
    win::TIniFile file(settings::kSettingsFileName);
    for (const char* caption : {"Zelto", "Analog Inputs", "Analog Input Monitors", "Analog Outputs", "Digital Input",
                                "Digital Output"}) {
      file.WriteString(std::string(caption) + " Studio", "pnChecks", "1");
      file.WriteString(std::string(caption) + " Live", "pnChecks", "1");
    }
    file.WriteString("Analog Outputs", "pnChecks", "1");
  }
  Command(
      CMD_LOAD_SETTINGS,
      [](settings::TfrmMixSettings* d) {
        d->lstNames->SetItemIndex(d->lstNames->Items()->IndexOf("Studio"));
        d->btnEraseClick(d->btnErase);
      },
      false);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().caption, "Löschen bestätigen");
  std::vector<std::string> sections = win::TIniFile(settings::kSettingsFileName).ReadSections();
  for (const std::string& section : sections) EXPECT_EQ(section.find("Studio"), std::string::npos) << section;
  EXPECT_EQ(std::count_if(sections.begin(), sections.end(),
                          [](const std::string& s) { return s.find(" Live") != std::string::npos; }),
            6);
  EXPECT_NE(std::find(sections.begin(), sections.end(), "Analog Outputs"), sections.end());
}

}  // namespace
}  // namespace shell
