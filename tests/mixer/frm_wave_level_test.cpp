// The analog output window on the recording driver: clones and their numbers, the level scale,
// fader pairs and link boxes, mute buttons, reading the card when shown, sections and the
// check-panel toggle, metering and the window's life.
#include "mixer/frm_wave_level.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "card/driver_contract.h"
#include "host/win/gui/sysmenu.h"
#include "host/win/heap16.h"
#include "host/win/profile.h"
#include "mixer/program_links.h"
#include "mixer_fixture.h"
#include "settings/form_state.h"
#include "settings/mix_settings.h"

namespace mixer {
namespace {

using test::Fader;
using test::Find;
using test::MenuExtras;
using test::MuteButton;
using win::host::WaveCall;
using win::host::WaveDirection;

// Builds the output window on the given number of discovered cards. Construction opens the
// handles, so the driver's call log is cleared afterwards and each test sees only the calls of its
// own steps. Open also shows the window, which reads levels and mutes from the card.
class WaveLevelTest : public test::MixerTest {
 protected:
  TfrmWaveLevel* Create(int cards) {
    Discover(cards);
    window = new TfrmWaveLevel(owner);
    driver->ClearCalls();
    return window;
  }
  TfrmWaveLevel* Open(int cards) {
    Create(cards);
    window->Show();
    return window;
  }
  // Returns the command id of the entry whose text matches exactly, or 0 when none does. The text
  // carries no check marker, so a checked entry is found by its plain text.
  win::UINT MenuCommand(const std::string& text) const {
    for (const auto& e : win::host::SystemMenuEntries(window->Handle())) {
      if (e.text == text) return e.id;
    }
    return 0;
  }
  // Settings live in Zeltomix.ini in the host's Windows directory; WriteSettings creates the
  // directory if needed and replaces the file with the given text.
  std::filesystem::path SettingsFile() const { return host.WindowsDir() / "Zeltomix.ini"; }
  void WriteSettings(const std::string& text) const {
    std::filesystem::create_directories(host.WindowsDir());
    std::ofstream(SettingsFile()) << text;
  }

  TfrmWaveLevel* window = nullptr;
};

// The fader scale runs from 0 to 510: position 1 gives 7284, 100 gives 48498 and 510 the full
// 65535, and 511 clamps to the same level. Every position in range survives a round trip through
// its level, so reading back a level the window wrote restores the fader exactly.
TEST(OutputLevelScale, WorkedPairsAndRoundTrip) {
  const struct {
    int position;
    std::uint16_t level;
  } pairs[] = {{0, 0}, {1, 7284}, {9, 24197}, {100, 48498}, {255, 58272}, {500, 65327}, {510, 65535}, {511, 65535}};
  for (const auto& p : pairs) EXPECT_EQ(OutputLevel(p.position), p.level) << p.position;
  for (int position = 0; position <= 510; ++position) {
    EXPECT_EQ(OutputLevelPosition(OutputLevel(position)), position);
  }
  EXPECT_EQ(OutputLevelPosition(65535), 510);
  EXPECT_EQ(OutputLevelPosition(0), 0);
}

// With four cards, cards 2 to 4 are clones. Faders 9 to 32 are named Slider plus their number, and
// the height limit is 470.
TEST_F(WaveLevelTest, FourCardsCloneNumberedAndNamedControls) {
  Create(4);
  EXPECT_TRUE(window->Ready());
  EXPECT_EQ(window->HeightLimit(), 470);
  for (int number = 1; number <= 32; ++number) ASSERT_NE(Fader(window, number), nullptr) << number;
  for (int number = 9; number <= 32; ++number) EXPECT_EQ(Fader(window, number)->Name(), "Slider" + std::to_string(number));
  // Mute buttons are named by their tag in eight hex digits, tag 8 as Mute00000008. Even tags take
  // group index 1 and odd ones 2.
  for (int tag = 8; tag < 32; ++tag) {
    char name[16];
    std::snprintf(name, sizeof name, "Mute%08X", tag);
    auto* mute = Find<forms::TSpeedButton>(window, name);
    ASSERT_NE(mute, nullptr) << name;
    EXPECT_EQ(mute->Tag(), tag);
    EXPECT_EQ(mute->GroupIndex(), 1 + tag % 2);
  }
  for (const char* name : {"chkLink910", "chkLink1516", "chkLink1718", "chkLink2526", "chkLink2728", "chkLink2930",
                           "chkLink3132"}) {
    EXPECT_NE(Find<forms::TCheckBox>(window, name), nullptr) << name;
  }
  // Only cloned cards add link boxes: three clones of four pairs give 12, and a single card gives
  // 0.
  EXPECT_EQ(window->LinkBoxCount(), 12);
  // Each fader is linked by the box of its own column.
  EXPECT_EQ(Fader(window, 31)->LinkCheck(), Find<forms::TCheckBox>(window, "chkLink3132"));
  EXPECT_EQ(Fader(window, 32)->LinkCheck(), Find<forms::TCheckBox>(window, "chkLink3132"));
  // The meter list runs card by card, left before right: entry i is channel i.
  ASSERT_EQ(window->MeterList().size(), 32u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(window->MeterList()[static_cast<size_t>(i)]->Tag(), i);
  // The number labels of the fourth card read 25 to 32.
  std::vector<std::string> numbers;
  for (int i = 0; i < window->pnNumbers->ControlCount(); ++i) {
    forms::TControl* label = window->pnNumbers->Controls(i);
    if (label->Tag() > 24) numbers.push_back(label->Caption());
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"25", "26", "27", "28", "29", "30", "31", "32"}));
  // Each added card widens the meter and number panels by 312 from the first card's 310 and 285.
  EXPECT_EQ(window->pnMeters->Width(), 310 + 3 * 312);
  EXPECT_EQ(window->pnNumbers->Width(), 285 + 3 * 312);
  // Handles on every channel: two per pair device.
  for (int channel = 0; channel < 32; ++channel) EXPECT_NE(window->ControlHandle(channel), 0u) << channel;
}

// One card clones no component. Its width stays between 174 and 331 and its height at 470, however
// the bounds are set.
TEST_F(WaveLevelTest, OneCardClonesNothing) {
  Create(1);
  const int components = window->ComponentCount();
  EXPECT_EQ(Fader(window, 9), nullptr);
  EXPECT_EQ(window->pnMeters->Width(), 310);
  EXPECT_EQ(window->MeterList().size(), 8u);
  EXPECT_EQ(window->LinkBoxCount(), 0);
  EXPECT_EQ(components, window->ComponentCount());
  window->SetBounds(0, 0, 2000, 900);
  EXPECT_EQ(window->Width(), 331);
  EXPECT_EQ(window->Height(), 470);
  window->SetWidth(10);
  EXPECT_EQ(window->Width(), 174);
}

// The widest is 331 for the first card plus 315 for each further one: 331 + 3 * 315 = 1276.
TEST_F(WaveLevelTest, FourCardsAreAtMost1276Wide) {
  Create(4);
  window->SetBounds(0, 0, 3000, 470);
  EXPECT_EQ(window->Width(), 1276);
}

// Fader 11 is card 2's third channel, index 10, so its message goes on that channel's handle.
// Linked, position 100 becomes 48498 in both words of one message, and fader 12 moves along.
TEST_F(WaveLevelTest, LinkedFaderSendsOnePairValueWithEqualWords) {
  Open(2);
  driver->ClearCalls();
  Fader(window, 11)->SetPosition(100);
  const auto sent = Sent(card::WODM_SETVOLUME);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].handle, window->ControlHandle(10));
  EXPECT_EQ(sent[0].dw1, 48498u | (48498u << 16));
  EXPECT_EQ(Fader(window, 12)->Position(), 100);
}

// Unlinked, the message still carries both levels: fader 3's 24197 stays in the low word and fader
// 4's 58272 goes in the high word. It is sent on the moved fader's handle, index 3.
TEST_F(WaveLevelTest, UnlinkedFaderSendsThePartnersLevelUnchanged) {
  Open(1);
  Find<forms::TCheckBox>(window, "chkLink34")->SetChecked(false);
  Fader(window, 3)->SetPosition(9);
  driver->ClearCalls();
  Fader(window, 4)->SetPosition(255);  // the right fader: its level in the high word
  const auto sent = Sent(card::WODM_SETVOLUME);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].handle, window->ControlHandle(3));
  EXPECT_EQ(sent[0].dw1, 24197u | (58272u << 16));
  EXPECT_EQ(Fader(window, 3)->Position(), 9);
}

// Checking the box copies the left fader's position to the right one, 500 becoming 1, and sends
// one message with 7284 in both words.
TEST_F(WaveLevelTest, CheckingALinkBoxMovesTheRightFaderToTheLeftOne) {
  Open(1);
  auto* link = Find<forms::TCheckBox>(window, "chkLink12");
  link->SetChecked(false);
  Fader(window, 1)->SetPosition(1);
  Fader(window, 2)->SetPosition(500);
  driver->ClearCalls();
  link->SetChecked(true);
  EXPECT_EQ(Fader(window, 2)->Position(), 1);
  const auto sent = Sent(card::WODM_SETVOLUME);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].dw1, 7284u | (7284u << 16));
}

// The load sets scrOut2 (fader 1) to 100 and scrOut1 (fader 2) to 9 while the link box is checked,
// and neither partner follows. The last message on the first pair carries 48498 in the low word
// and 24197 in the high word.
TEST_F(WaveLevelTest, ANamedLoadSendsBothStoredLevelsWithoutMovingPartners) {
  Open(1);
  WriteSettings("[Analog Outputs Studio]\nscrOut2=100\nscrOut1=9\n");
  driver->ClearCalls();
  window->SetLoadingFlag(true);
  settings::LoadFormState(window, settings::kSettingsFileName, " Studio", 0, false);
  window->SetLoadingFlag(false);
  EXPECT_EQ(Fader(window, 1)->Position(), 100);
  EXPECT_EQ(Fader(window, 2)->Position(), 9);
  std::vector<WaveCall> firstPair;
  for (const WaveCall& call : Sent(card::WODM_SETVOLUME)) {
    if (call.handle == window->ControlHandle(0) || call.handle == window->ControlHandle(1)) firstPair.push_back(call);
  }
  ASSERT_FALSE(firstPair.empty());
  EXPECT_EQ(firstPair.back().dw1, 48498u | (24197u << 16));
}

// Saves and loads through the system menu and the named-settings dialog. Between the two, the link
// box is checked and fader 1 moved, so the load must restore both faders and the unchecked link.
TEST_F(WaveLevelTest, ANamedSettingFromTheSystemMenuPutsTheSavedLevelsBackOnTheCard) {
  Open(1);
  auto* stepper = new test::TStepper();
  // Answers the named-settings dialog with a name, as a user typing it and pressing OK.
  auto answer = [&](const std::string& name, std::string* description) {
    // The posted step runs once the dialog's modal loop pumps messages, and it records the
    // description shown before closing the dialog.
    stepper->Post([=] {
      for (forms::TCustomForm* form : forms::host::TopLevelForms()) {
        auto* dialog = dynamic_cast<settings::TfrmMixSettings*>(form);
        if (dialog == nullptr || !dialog->Modal()) continue;
        *description = dialog->lbDescription->Caption();
        dialog->edName->SetText(name);
        dialog->SetModalResult(forms::mrOk);
      }
    });
  };
  std::string description;
  Find<forms::TCheckBox>(window, "chkLink12")->SetChecked(false);
  Fader(window, 1)->SetPosition(100);
  Fader(window, 2)->SetPosition(9);
  answer("Studio", &description);
  win::SendMessageA(window->Handle(), win::WM_SYSCOMMAND, CMD_SAVE_SETTINGS, 0);
  EXPECT_EQ(description, "Alle Einstellungen für \"Analog Outputs\" speichern unter ...");
  // A named save stores the fader positions, unlike the plain save on closing.
  EXPECT_EQ(win::TIniFile("Zeltomix.ini").ReadString("Analog Outputs Studio", "scrOut2", "?"), "100");

  Find<forms::TCheckBox>(window, "chkLink12")->SetChecked(true);  // linked now: the load must not link
  Fader(window, 1)->SetPosition(500);
  driver->ClearCalls();
  answer("Studio", &description);
  win::SendMessageA(window->Handle(), win::WM_SYSCOMMAND, CMD_LOAD_SETTINGS, 0);
  EXPECT_EQ(description, "Alle Einstellungen für \"Analog Outputs\" laden aus ...");
  // The loading flag is cleared again once the menu load returns.
  EXPECT_FALSE(window->LoadingFlag());
  EXPECT_EQ(Fader(window, 1)->Position(), 100);
  EXPECT_EQ(Fader(window, 2)->Position(), 9);
  std::vector<WaveCall> firstPair;
  for (const WaveCall& call : Sent(card::WODM_SETVOLUME)) {
    if (call.handle == window->ControlHandle(0) || call.handle == window->ControlHandle(1)) firstPair.push_back(call);
  }
  ASSERT_FALSE(firstPair.empty());
  EXPECT_EQ(firstPair.back().dw1, 48498u | (24197u << 16));
  // The link box was saved unchecked, so the load unchecked it too.
  EXPECT_FALSE(Find<forms::TCheckBox>(window, "chkLink12")->Checked());
}

// The card's mute block {0, 0, 0xFF, 0xFF} answers the left word clear and the right word set, so
// of channels 4 and 5 only the right button shows down. Each click sends both words of the pair,
// the left in the low word. Pressing the left with the right still muted sends 0xFFFFFFFF on
// handle 4, and releasing the right then sends 0x0000FFFF on handle 5.
TEST_F(WaveLevelTest, MutingSendsBothFlagsOfThePair) {
  driver->SetBlock(WaveDirection::Out, card::WODM_GET_OUTPUT_MUTE, {0x00, 0x00, 0xFF, 0xFF});
  Open(1);
  forms::TSpeedButton* left = MuteButton(window, 4);
  forms::TSpeedButton* right = MuteButton(window, 5);  // muted on the card
  EXPECT_FALSE(left->Down());
  EXPECT_TRUE(right->Down());
  driver->ClearCalls();
  window->btnMuteOut1Click(nullptr);  // no sender: nothing
  left->SetDown(true);
  window->btnMuteOut1Click(left);
  right->SetDown(false);
  window->btnMuteOut1Click(right);
  const auto sent = Sent(card::WODM_SET_OUTPUT_MUTE);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].handle, window->ControlHandle(4));
  EXPECT_EQ(sent[0].dw1, 0xFFFFFFFFu);
  EXPECT_EQ(sent[1].handle, window->ControlHandle(5));
  EXPECT_EQ(sent[1].dw1, 0x0000FFFFu);
}

// Every channel answers 7284 low and 65535 high, so left faders show 1 and right faders 510. Two
// cards read all 16 channels for level and mute and send nothing back, and only afterwards does
// the window send fader changes.
TEST_F(WaveLevelTest, ShowingReadsLevelsAndMutesFromTheCardWithoutSendingThem) {
  driver->SetBlock(WaveDirection::Out, card::WODM_GETVOLUME, {0x74, 0x1C, 0xFF, 0xFF});  // 7284, 65535
  Create(2);
  window->Show();
  EXPECT_EQ(Fader(window, 1)->Position(), 1);
  EXPECT_EQ(Fader(window, 2)->Position(), 510);
  EXPECT_EQ(Fader(window, 15)->Position(), 1);
  EXPECT_EQ(Fader(window, 16)->Position(), 510);
  EXPECT_EQ(Sent(card::WODM_GETVOLUME).size(), 16u);
  EXPECT_EQ(Sent(card::WODM_GET_OUTPUT_MUTE).size(), 16u);
  EXPECT_TRUE(Sent(card::WODM_SETVOLUME).empty());
  EXPECT_TRUE(Sent(card::WODM_SET_OUTPUT_MUTE).empty());
  EXPECT_TRUE(window->SendsFaderChanges());
}

// Widening to 646 brings the second card into view. The clones' first layout keeps the positions
// read from the card without sending them, and a later move sends one message as any linked fader
// does.
TEST_F(WaveLevelTest, PaintingTheClonedFadersForTheFirstTimeSendsNothing) {
  driver->SetBlock(WaveDirection::Out, card::WODM_GETVOLUME, {0x74, 0x1C, 0xFF, 0xFF});  // 7284, 65535
  Open(2);
  window->SetWidth(646);  // the second card in view
  driver->ClearCalls();
  forms::host::RenderForm(window);
  win::host::ProcessPendingMessages();
  EXPECT_TRUE(Fader(window, 9)->LaidOut());
  EXPECT_EQ(Fader(window, 9)->Position(), 1);
  EXPECT_EQ(Fader(window, 10)->Position(), 510);
  EXPECT_TRUE(Sent(card::WODM_SETVOLUME).empty());
  // Laid out, the clone works as any fader.
  Fader(window, 9)->SetPosition(100);
  EXPECT_EQ(Fader(window, 10)->Position(), 100);
  EXPECT_EQ(Sent(card::WODM_SETVOLUME).size(), 1u);
}

// The peak-meter section is 176 high. With both sections off, the whole 396-high grpGround goes,
// since full - 2 * 176 - 44 is full - 396, and the height limit always equals the height.
TEST_F(WaveLevelTest, SectionsChangeHeightAndLimitByTheirHeight) {
  Open(1);
  const int full = window->Height();
  struct Step {
    forms::TCheckBox* box;
    bool checked;
    int height;
    bool ground;
  };
  const Step steps[] = {
      {window->chkPeakMeter, false, full - 176, true},
      {window->chkFader, false, full - 2 * 176 - (396 - 2 * 176), false},  // both gone: grpGround hides
      {window->chkFader, true, full - 176, true},
      {window->chkPeakMeter, true, full, true},
  };
  for (const Step& s : steps) {
    s.box->SetChecked(s.checked);
    EXPECT_EQ(window->Height(), s.height) << s.box->Name() << s.checked;
    EXPECT_EQ(window->HeightLimit(), s.height) << s.box->Name() << s.checked;
    EXPECT_EQ(window->grpGround->Visible(), s.ground) << s.box->Name() << s.checked;
  }
  EXPECT_EQ(window->pnSliders->Top(), 182);
  EXPECT_EQ(window->pnNumbers->Top(), 360);
  EXPECT_EQ(window->grpGround->Height(), 396);
}

TEST_F(WaveLevelTest, CheckPanelToggleFromTheSystemMenu) {
  forms::TForm* about = PlainForm();
  InfoBox = [about] { return static_cast<forms::TCustomForm*>(about); };
  Open(1);
  InfoBox = nullptr;
  // MenuExtras marks a checked entry with an asterisk.
  EXPECT_EQ(MenuExtras(window), (std::vector<std::string>{" &Peak Meter*", " &Fader*", " Fenstersteuerung anzeigen*",
                                                     " Info...", " Einstellungen &laden ...",
                                                     " Einstellungen sp&eichern ..."}));
  // The entry toggles pnChecks. Hidden, it leaves the window 47 lower with grpGround filling the
  // client area; shown again, the window returns to 470 with grpGround aligned to the top.
  const win::UINT toggle = MenuCommand(" Fenstersteuerung anzeigen");
  win::SendMessageA(window->Handle(), win::WM_SYSCOMMAND, toggle, 0);
  EXPECT_FALSE(window->pnChecks->Visible());
  EXPECT_EQ(window->Height(), 470 - 47);
  EXPECT_EQ(window->HeightLimit(), 470 - 47);
  EXPECT_EQ(window->grpGround->Align(), forms::alClient);
  EXPECT_EQ(MenuExtras(window)[2], " Fenstersteuerung anzeigen");
  win::SendMessageA(window->Handle(), win::WM_SYSCOMMAND, toggle, 0);
  EXPECT_TRUE(window->pnChecks->Visible());
  EXPECT_EQ(window->Height(), 470);
  EXPECT_EQ(window->grpGround->Align(), forms::alTop);
  // A section box's entry inverts the box.
  win::SendMessageA(window->Handle(), win::WM_SYSCOMMAND, MenuCommand(" &Fader"), 0);
  EXPECT_FALSE(window->chkFader->Checked());
  EXPECT_EQ(MenuExtras(window)[1], " &Fader");
}

// The posted step runs inside the about box's modal loop, so it sees the box modal and visible and
// ends the loop with OK. SendMessage returns only after that, with the box hidden.
TEST_F(WaveLevelTest, TheInfoEntryShowsTheAboutBoxModally) {
  forms::TForm* about = PlainForm();
  InfoBox = [about] { return static_cast<forms::TCustomForm*>(about); };
  Open(1);
  bool shownModally = false;
  auto* stepper = new test::TStepper();
  stepper->Post([&] {
    shownModally = about->Modal() && about->Visible();
    about->SetModalResult(forms::mrOk);
  });
  win::SendMessageA(window->Handle(), win::WM_SYSCOMMAND, MenuCommand(" Info..."), 0);
  InfoBox = nullptr;
  EXPECT_TRUE(shownModally);
  EXPECT_FALSE(about->Visible());
}

TEST_F(WaveLevelTest, AStoredHiddenCheckPanelComesBackHiddenWithTheLayoutAdjusted) {
  // A stored pnChecks=0 applies on opening the same layout as the menu toggle.
  WriteSettings("[Analog Outputs]\npnChecks=0\n");
  Open(1);
  EXPECT_FALSE(window->pnChecks->Visible());
  EXPECT_EQ(window->Height(), 470 - 47);
  EXPECT_EQ(window->grpGround->Align(), forms::alClient);
}

// With the peak meter stored off, opening never starts, polls or stops metering and sets no tick
// timer, and the window is 176 lower.
TEST_F(WaveLevelTest, StoredWithoutMetersOpensWithoutAnyMeteringMessage) {
  WriteSettings("[Analog Outputs]\nchkPeakMeter=0\n");
  Open(2);
  EXPECT_FALSE(window->pnMeters->Visible());
  EXPECT_FALSE(window->Metering());
  EXPECT_EQ(window->TickTimer(), 0u);
  for (win::UINT m : {card::WODM_START_METERING, card::WODM_STOP_METERING, card::WODM_GET_PEAKS}) {
    EXPECT_TRUE(Sent(m).empty()) << m;
  }
  EXPECT_EQ(window->Height(), 470 - 176);
}

// Each pair's peak block holds two little-endian 32-bit values: 0x1000 for the left channel and
// 0x2000 for the right. Two cards start metering on eight pairs, each on its left channel's handle
// 2 * pair, and one poll reads eight blocks. A tick is answered with 1, and unchecking the box
// stops all eight pairs and zeroes both timers.
TEST_F(WaveLevelTest, MeteringPollsEveryPairIntoItsMeters) {
  driver->SetBlock(WaveDirection::Out, card::WODM_GET_PEAKS, {0x00, 0x10, 0, 0, 0x00, 0x20, 0, 0});
  Open(2);
  EXPECT_TRUE(window->Metering());
  EXPECT_NE(window->TickTimer(), 0u);
  EXPECT_NE(window->PollTimer(), 0u);
  const auto starts = Sent(card::WODM_START_METERING);
  ASSERT_EQ(starts.size(), 8u);
  for (int pair = 0; pair < 8; ++pair) EXPECT_EQ(starts[pair].handle, window->ControlHandle(2 * pair));
  win::SendMessageA(window->Handle(), WM_PEAK_POLL, window->PollTimer(), 0);
  EXPECT_EQ(Sent(card::WODM_GET_PEAKS).size(), 8u);
  for (std::size_t i = 0; i < window->MeterList().size(); ++i) {
    EXPECT_EQ(window->MeterList()[i]->Level(), i % 2 == 0 ? 0x1000 : 0x2000) << i;
  }
  EXPECT_EQ(win::SendMessageA(window->Handle(), WM_METER_TICK, window->TickTimer(), 0), 1);
  window->chkPeakMeter->SetChecked(false);
  EXPECT_EQ(Sent(card::WODM_STOP_METERING).size(), 8u);
  EXPECT_FALSE(window->Metering());
  EXPECT_EQ(window->TickTimer(), 0u);
  EXPECT_EQ(window->PollTimer(), 0u);
}

TEST_F(WaveLevelTest, TheTimersPostTicksAndPolls) {
  Open(1);
  // With no poll sent by hand, the timers alone must bring a peak read within PumpUntil's wait.
  ASSERT_TRUE(PumpUntil([&] { return !Sent(card::WODM_GET_PEAKS).empty(); }));
}

// A card that does not answer leaves the peak block as the pair before filled it: those peaks are
// not the pair's, and its meters are left to fall.
TEST_F(WaveLevelTest, APairWhoseCardDoesNotAnswerTakesNoPeaks) {
  driver->SetBlock(WaveDirection::Out, card::WODM_GET_PEAKS, {0x00, 0x10, 0, 0, 0x00, 0x20, 0, 0});
  driver->SetAnswer(WaveDirection::Out, 1, card::WODM_GET_PEAKS, win::MMSYSERR_NODRIVER);
  Open(1);
  win::SendMessageA(window->Handle(), WM_PEAK_POLL, window->PollTimer(), 0);
  // The second pair's device fails, so its meters 2 and 3 stay at 0 while the other pairs take
  // 0x1000 and 0x2000.
  const std::vector<int> expected = {0x1000, 0x2000, 0, 0, 0x1000, 0x2000, 0x1000, 0x2000};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(window->MeterList()[i]->Level(), expected[i]) << i;
}

// While the user-interface thread is busy (or waits for a card that is slow to answer), the poll
// timer queues one poll, not one per period.
TEST_F(WaveLevelTest, PollsDoNotPileUpWhileTheWindowIsBusy) {
  Open(1);
  // Draining the queue first leaves only the polls that fall due during the sleep.
  win::host::ProcessPendingMessages();
  const std::size_t before = Sent(card::WODM_GET_PEAKS).size();
  std::this_thread::sleep_for(std::chrono::milliseconds(550));  // five poll periods
  win::host::ProcessPendingMessages();
  EXPECT_LE(Sent(card::WODM_GET_PEAKS).size() - before, 4u);  // one poll of four pairs at most
}

// Closing hides the window, stops metering on the card's four pairs and saves the section boxes
// but no fader positions. The owner hears of the closed handle only through the message queue.
// Freeing closes every driver handle and releases the peak block, whose 16-bit address then maps
// to nothing.
TEST_F(WaveLevelTest, ClosingSavesStopsAndTellsTheOwnerDestroyingReleases) {
  Open(1);
  window->chkFader->SetChecked(false);
  window->Close();
  EXPECT_FALSE(window->Visible());
  EXPECT_FALSE(window->Metering());
  EXPECT_EQ(Sent(card::WODM_STOP_METERING).size(), 4u);
  win::TIniFile ini("Zeltomix.ini");
  EXPECT_EQ(ini.ReadString("Analog Outputs", "chkFader", "?"), "0");
  EXPECT_EQ(ini.ReadString("Analog Outputs", "scrOut2", "?"), "?");  // faders come from the card
  const win::HWND handle = window->Handle();
  ASSERT_TRUE(PumpUntil([&] { return !owner->closed.empty(); }));
  EXPECT_EQ(owner->closed, std::vector<win::HWND>{handle});
  const win::DWORD peaks = window->PeakBlock().Address();
  window->Free();
  window = nullptr;
  EXPECT_TRUE(driver->OpenHandles().empty());
  EXPECT_EQ(win::WOWGetVDMPointer(peaks, 8, win::TRUE), nullptr);
}

// Opening device 3 fails as allocated, so the window is not ready and sets no size limits; freeing
// still closes the handles that did open.
TEST_F(WaveLevelTest, AHandleThatCannotBeOpenedLeavesTheWindowNotReady) {
  driver->SetAnswer(WaveDirection::Out, 3, win::WODM_OPEN, win::MMSYSERR_ALLOCATED);
  Create(1);
  EXPECT_FALSE(window->Ready());
  window->SetBounds(0, 0, 900, 900);  // no size limits while not ready
  EXPECT_EQ(window->Width(), 900);
  window->Free();
  window = nullptr;
  EXPECT_TRUE(driver->OpenHandles().empty());
}

// Renders the window with its meters showing the card's peaks, for the screenshots
// (ZELTO_SCREENSHOT_DIR); without the variable it only checks the rendered size.
class WaveLevelLookTest : public WaveLevelTest {
 protected:
  // Device d answers a left peak of 30000 - 1700 * d and a right peak of three fifths of that, so
  // device 2 gives 26600 and 15960. Every channel reads 0xD000 and 0xB000 as levels. The width is
  // the widest allowed, and three polls and ticks let the meters rise before rendering. The image
  // must match the client size, and it is saved only when the variable names a directory.
  void Render(int cards, const std::string& file) {
    // Every pair device answers peaks of its own, falling from pair to pair.
    for (int device = 0; device < 5 * cards; ++device) {
      const std::uint32_t left = 30000u - 1700u * static_cast<std::uint32_t>(device);
      const std::uint32_t right = left * 3 / 5;
      std::vector<win::BYTE> peaks(8);
      std::memcpy(peaks.data(), &left, 4);
      std::memcpy(peaks.data() + 4, &right, 4);
      driver->SetBlock(WaveDirection::Out, static_cast<win::UINT>(device), card::WODM_GET_PEAKS, peaks);
    }
    driver->SetBlock(WaveDirection::Out, card::WODM_GETVOLUME, {0x00, 0xD0, 0x00, 0xB0});
    Open(cards);
    window->SetWidth(331 + 315 * (cards - 1));
    for (int i = 0; i < 3; ++i) {
      win::SendMessageA(window->Handle(), WM_PEAK_POLL, window->PollTimer(), 0);
      win::SendMessageA(window->Handle(), WM_METER_TICK, window->TickTimer(), 0);
    }
    win::host::ProcessPendingMessages();
    const QImage image = forms::host::RenderForm(window);
    EXPECT_EQ(image.width(), window->ClientWidth());
    EXPECT_EQ(image.height(), window->ClientHeight());
    if (const char* dir = std::getenv("ZELTO_SCREENSHOT_DIR")) {
      EXPECT_TRUE(image.save(QString::fromStdString(std::string(dir) + "/" + file)));
    }
  }
};

TEST_F(WaveLevelLookTest, OneCard) { Render(1, "analog_outputs_1card.png"); }
TEST_F(WaveLevelLookTest, FourCards) { Render(4, "analog_outputs_4cards.png"); }

}  // namespace
}  // namespace mixer
