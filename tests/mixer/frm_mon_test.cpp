// The input monitor window on the recording wave driver: its design and clones, the order of the
// pair-record and punch messages of its buttons, reading the buttons and levels from the card, the
// record it hands to the analog input window, loading a named section, its section and size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/driver_contract.h"
#include "host/win/gui/sysmenu.h"
#include "mixer/input_cards.h"
#include "host/win/profile.h"
#include "settings/form_state.h"

namespace mixer::test {
namespace {

using card::WIDM_GET_MONITOR_LEVEL;
using card::WIDM_GET_MONITOR_PUNCH;
using card::WIDM_GET_PAIR_STATE;
using card::WIDM_SET_MONITOR_LEVEL;
using card::WIDM_SET_MONITOR_PUNCH;
using card::WIDM_SET_PAIR_STATE;

using MonitorTest = InputWindowsTest;

// SentBy filters on this set, so the tests compare only the pair-state and punch traffic of a
// click and ignore level and other messages the window sends.
const std::vector<win::UINT> kPairMessages = {WIDM_GET_PAIR_STATE, WIDM_SET_PAIR_STATE, WIDM_GET_MONITOR_PUNCH,
                                              WIDM_SET_MONITOR_PUNCH};

// The first card's buttons of pair 2: "On", "OnPunch", "OnRec", "Mute Play".
constexpr const char* kOn = "SpeedButton11";
constexpr const char* kOnPunch = "SpeedButton13";
constexpr const char* kOnRec = "SpeedButton14";
constexpr const char* kMutePlay = "SpeedButton24";

// Pins the first card's layout. Every listed button is 53 by 17 on grpSliders, and its tag gives
// its role: 0 On, 1 OnPunch, 2 OnRec, 3 Mute Play. Its group index ties it only to the buttons
// that share that index, as pair 1's three mode buttons share 1 while its Mute Play has 32.
TEST_F(MonitorTest, DesignOfTheFirstCard) {
  StartCards(1);
  TfrmMon* w = OpenMonitors(false);
  EXPECT_EQ(w->Caption(), "Analog Input Monitors");
  EXPECT_EQ(w->Height(), 331);
  struct ButtonRow {
    const char* name;
    const char* caption;
    int tag;
    int group;
    int left;
    int top;
  };
  const ButtonRow buttons[] = {
      {"SpeedButton10", "On", 0, 1, 6, 6},         {"SpeedButton8", "OnPunch", 1, 1, 6, 22},
      {"SpeedButton7", "OnRec", 2, 1, 6, 38},      {"SpeedButton23", "Mute Play", 3, 32, 6, 56},
      {"SpeedButton11", "On", 0, 2, 84, 6},        {"SpeedButton26", "Mute Play", 3, 35, 240, 56},
      {"SpeedButton22", "OnRec", 2, 4, 240, 38},
  };
  for (const ButtonRow& b : buttons) {
    forms::TSpeedButton* button = Button(w, b.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Caption(), b.caption) << b.name;
    EXPECT_EQ(button->Tag(), b.tag) << b.name;
    EXPECT_EQ(button->GroupIndex(), b.group) << b.name;
    EXPECT_EQ(button->BoundsRect(), forms::Bounds(b.left, b.top, 53, 17)) << b.name;
    EXPECT_EQ(button->Parent(), w->grpSliders) << b.name;
  }
  // Fader names do not follow their numbers: scrOut2 is number 1 and scrOut1 number 2, so lookups
  // by name and by number must not be mixed up.
  const std::pair<const char*, int> faders[] = {{"scrOut2", 1}, {"scrOut1", 2}, {"Slider1", 3}, {"Slider6", 8}};
  for (auto [name, number] : faders) {
    auto* fader = dynamic_cast<controls::TSlider*>(w->FindComponent(name));
    ASSERT_NE(fader, nullptr) << name;
    EXPECT_EQ(fader->Number(), number) << name;
  }
  // The link box of faders 7 and 8 carries the caption chkLinkInp34 as it stands and sits on
  // Panel4, not on grpSliders.
  auto* link = dynamic_cast<forms::TCheckBox*>(w->FindComponent("chkLink78"));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->Caption(), "chkLinkInp34");
  EXPECT_EQ(link->Parent()->Name(), "Panel4");
}

// Cards after the first are cloned, each card spanning 312 pixels, so buttons at 2 * 312 or more
// belong to the third card and have no name. The faders, link boxes and the 24 number labels (8
// per card) are named or captioned by their running number.
TEST_F(MonitorTest, ThreeCardsCloneUnnamedButtonsForTheirPairs) {
  StartCards(3);
  TfrmMon* w = OpenMonitors();
  std::vector<forms::TSpeedButton*> cardThreeOn;
  std::vector<std::string> labels;
  for (int i = 0; i < w->ComponentCount(); ++i) {
    auto* button = dynamic_cast<forms::TSpeedButton*>(w->Components(i));
    if (button != nullptr && button->Left() >= 2 * 312) {
      EXPECT_EQ(button->Name(), "");
      if (button->Tag() == mbOn) cardThreeOn.push_back(button);
    }
    auto* label = dynamic_cast<forms::TLabel*>(w->Components(i));
    if (label != nullptr && label->Tag() > 0) labels.push_back(label->Caption());
  }
  // Four On buttons on the third card mean four pairs per card, so its first pair is pair 8
  // overall, and its On takes group index 9.
  ASSERT_EQ(cardThreeOn.size(), 4u);
  EXPECT_EQ(cardThreeOn[0]->GroupIndex(), 9);
  EXPECT_EQ(labels.size(), 24u);
  EXPECT_EQ(labels.back(), "24");
  EXPECT_NE(w->FindComponent("Slider24"), nullptr);
  EXPECT_NE(w->FindComponent("chkLink2324"), nullptr);

  // Pair 8 in mode 2 with both punch words set shows OnPunch, so On is up and the click presses
  // it. The messages go on channel index 16, which is 2 * 8, and carry mode 2 in byte 3 as
  // 0x02000000 with the punch flags cleared.
  Pair(8).punch = {0xFFFF, 0xFFFF};
  Pair(8).record = {0, 0, 0, 2};
  w->ReadButtons();
  ASSERT_FALSE(cardThreeOn[0]->Down());
  ForgetSent();
  Click(cardThreeOn[0]);
  EXPECT_EQ(SentBy(w, kPairMessages), (std::vector<SentMessage>{{WIDM_GET_PAIR_STATE, 16, 0},
                                                         {WIDM_SET_PAIR_STATE, 16, 0x02000000},
                                                         {WIDM_SET_MONITOR_PUNCH, 16, 0}}));
}

// Pair 2 of the first card: its messages go on the handle of channel index 2.
TEST_F(MonitorTest, ModeButtonsSendModeAndPunchFlagsInTheirOrder) {
  // record holds the four bytes the card answers for the pair state, written back little-endian as
  // one value, with byte 3 the monitor mode and byte 1 the play mute. For the OnRec case, {1, 1,
  // 0, 0} with mode 1 written into byte 3 becomes 0x01000101; punch is two words, the first in the
  // low half.
  struct Case {
    const char* what;
    std::array<std::uint8_t, 4> record;
    std::array<std::uint16_t, 2> punch;
    const char* click;
    std::vector<SentMessage> sent;
  };
  // Pressing a mode button writes the mode before the punch flags, and releasing writes both flags
  // set before mode 0. Mute Play changes only byte 1 and reads the punch words back to write them
  // unchanged: 0x1234 and 0xFFFF return as 0xFFFF1234.
  const Case cases[] = {
      {"pressing OnRec: mode 1, then both flags set", {1, 1, 0, 0}, {0, 0}, kOnRec,
       {{WIDM_GET_PAIR_STATE, 2, 0}, {WIDM_SET_PAIR_STATE, 2, 0x01000101}, {WIDM_SET_MONITOR_PUNCH, 2, 0xFFFFFFFF}}},
      {"pressing On: mode 2, then both flags clear", {0, 0, 0, 1}, {0xFFFF, 0xFFFF}, kOn,
       {{WIDM_GET_PAIR_STATE, 2, 0}, {WIDM_SET_PAIR_STATE, 2, 0x02000000}, {WIDM_SET_MONITOR_PUNCH, 2, 0}}},
      {"pressing OnPunch: mode 2, then both flags set", {0, 0, 0, 0}, {0, 0}, kOnPunch,
       {{WIDM_GET_PAIR_STATE, 2, 0}, {WIDM_SET_PAIR_STATE, 2, 0x02000000}, {WIDM_SET_MONITOR_PUNCH, 2, 0xFFFFFFFF}}},
      {"releasing On: both flags set first, then mode 0", {2, 0, 2, 2}, {0, 0}, kOn,
       {{WIDM_GET_PAIR_STATE, 2, 0}, {WIDM_SET_MONITOR_PUNCH, 2, 0xFFFFFFFF}, {WIDM_SET_PAIR_STATE, 2, 0x00020002}}},
      {"releasing OnRec", {0, 0, 0, 1}, {0xFFFF, 0xFFFF}, kOnRec,
       {{WIDM_GET_PAIR_STATE, 2, 0}, {WIDM_SET_MONITOR_PUNCH, 2, 0xFFFFFFFF}, {WIDM_SET_PAIR_STATE, 2, 0x00000000}}},
      {"Mute Play pressed: byte 1 only, the punch flags back as read", {1, 0, 1, 1}, {0x1234, 0xFFFF}, kMutePlay,
       {{WIDM_GET_PAIR_STATE, 2, 0},
        {WIDM_SET_PAIR_STATE, 2, 0x01010101},
        {WIDM_GET_MONITOR_PUNCH, 2, 0},
        {WIDM_SET_MONITOR_PUNCH, 2, 0xFFFF1234}}},
      {"Mute Play released", {0, 1, 0, 2}, {0, 0}, kMutePlay,
       {{WIDM_GET_PAIR_STATE, 2, 0},
        {WIDM_SET_PAIR_STATE, 2, 0x02000000},
        {WIDM_GET_MONITOR_PUNCH, 2, 0},
        {WIDM_SET_MONITOR_PUNCH, 2, 0}}},
  };
  StartCards(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pair(1).record = c.record;
    Pair(1).punch = c.punch;
    // Each case reopens the window so its buttons start from the record and punch just set, and
    // ForgetSent drops the reads made while opening, leaving only the click's messages.
    OpenMonitors();
    ForgetSent();
    Click(Button(monitors, c.click));
    EXPECT_EQ(SentBy(monitors, kPairMessages), c.sent);
    CloseMonitors();
  }
}

TEST_F(MonitorTest, ReadsEachPairOnceAndShowsItsButtons) {
  // down lists which of the four buttons show pressed for the record and punch words the card
  // answers.
  struct Case {
    std::array<std::uint8_t, 4> record;
    std::array<std::uint16_t, 2> punch;
    std::vector<std::string> down;
  };
  // Mode 0 shows On, mode 2 shows On unless both punch words are 0xFFFF and then OnPunch, and mode
  // 1 shows OnRec. A set byte 1 adds Mute Play, and mode 0 with both flags set shows no mode
  // button.
  const Case cases[] = {
      {{0, 0, 0, 0}, {0, 0}, {kOn}},
      {{0, 0, 0, 2}, {0, 0xFFFF}, {kOn}},
      {{0, 0, 0, 2}, {0xFFFF, 0xFFFF}, {kOnPunch}},
      {{0, 1, 0, 1}, {0xFFFF, 0xFFFF}, {kOnRec, kMutePlay}},
      {{0, 0, 0, 0}, {0xFFFF, 0xFFFF}, {}},
  };
  StartCards(2);
  for (const Case& c : cases) {
    Pair(1).record = c.record;
    Pair(1).punch = c.punch;
    OpenMonitors();
    std::vector<std::string> down;
    for (const char* name : {kOn, kOnPunch, kOnRec, kMutePlay}) {
      if (Button(monitors, name)->Down()) down.push_back(name);
    }
    EXPECT_EQ(down, c.down);
    // Two cards hold eight pairs, and opening reads each pair's state and punch words exactly
    // once.
    EXPECT_EQ(SentBy(monitors, {WIDM_GET_PAIR_STATE}).size(), 8u);
    EXPECT_EQ(SentBy(monitors, {WIDM_GET_MONITOR_PUNCH}).size(), 8u);
    CloseMonitors();
    ForgetSent();
  }
}

// A card level maps to half its value, rounded down: 65535 shows 32767 and 7 shows 3. Writing back
// doubles the position, so 100 goes out as 200 (0x00C8) in both words of pair 0's single message.
TEST_F(MonitorTest, LevelScaleDropsTheHalfStep) {
  StartCards(1);
  Pair(0).level = {65535, 7};
  OpenMonitors();
  EXPECT_EQ(static_cast<controls::TSlider*>(monitors->FindComponent("scrOut2"))->Position(), 32767);
  EXPECT_EQ(static_cast<controls::TSlider*>(monitors->FindComponent("scrOut1"))->Position(), 3);
  ForgetSent();
  static_cast<controls::TSlider*>(monitors->FindComponent("scrOut2"))->SetPosition(100);
  // Linked: the partner follows, one message with both levels.
  EXPECT_EQ(SentBy(monitors, {WIDM_SET_MONITOR_LEVEL}), (std::vector<SentMessage>{{WIDM_SET_MONITOR_LEVEL, 0, 0x00C800C8}}));
}

// The record {2, 0, 2, 0} keeps its source bytes through the monitor's clicks. OnRec sets byte 3
// to mode 1 and Mute Play sets byte 1, and the analog input window's copy in inputPairs shows
// both.
TEST_F(MonitorTest, AWrittenRecordReachesTheSharedPairsThatTheAnalogInputWindowUses) {
  StartCards(1);
  Pair(1).record = {2, 0, 2, 0};
  OpenInputs();
  OpenMonitors();
  Click(Button(monitors, kOnRec));
  EXPECT_EQ(inputPairs->Record(1), (TPairState{skCD, 0, skCD, 1}));
  Click(Button(monitors, kMutePlay));
  EXPECT_EQ(inputPairs->Record(1), (TPairState{skCD, 1, skCD, 1}));
  // A source change in the analog input window now keeps the monitor mode and play mute.
  Click(Button(inputs, "SpeedButton1"));
  // The input window's source button rewrites bytes 0 and 2 as 1 but keeps bytes 1 and 3 from the
  // shared record, so the monitor's OnRec stays down.
  EXPECT_EQ(Pair(1).record, (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
  EXPECT_TRUE(Button(monitors, kOnRec)->Down());
}

// Unchecking chkFaders takes 273 off the 331 height, leaving the 31-pixel client area of the
// check-box panel plus the frame, and the height limit follows. Checking restores 331 and shows
// pnGround.
TEST_F(MonitorTest, UncheckingFadersLeavesOnlyTheCheckBoxPanel) {
  StartCards(1);
  TfrmMon* w = OpenMonitors();
  const int frame = w->Height() - w->ClientHeight();
  w->chkFaders->SetChecked(false);
  EXPECT_EQ(w->Height(), 331 - 273);
  EXPECT_EQ(w->Height(), 31 + frame);
  EXPECT_EQ(w->HeightLimit(), 331 - 273);
  EXPECT_FALSE(w->pnGround->Visible());
  w->chkFaders->SetChecked(true);
  EXPECT_EQ(w->Height(), 331);
  EXPECT_TRUE(w->pnGround->Visible());
}

// Two cards cap the width at 644, however wide it is set.
TEST_F(MonitorTest, WidestForAllItsCards) {
  StartCards(2);
  TfrmMon* w = OpenMonitors();
  w->SetWidth(3000);
  EXPECT_EQ(w->Width(), 644);
}

// A named section holds the pressed states of the first card's buttons. Every stored mode button's
// handler runs, released ones too; the card ends in the state the buttons show.
TEST_F(MonitorTest, LoadingANamedSectionLeavesTheCardAsTheButtonsShow) {
  // before and punchBefore are what the card answers on opening; mode is byte 3 and punch the flag
  // words the card holds after the load.
  struct Case {
    const char* what;
    std::array<std::uint8_t, 4> before;
    std::array<std::uint16_t, 2> punchBefore;
    std::vector<std::string> stored;  // pressed among On, OnPunch, OnRec of pair 2
    std::uint8_t mode;
    std::array<std::uint16_t, 2> punch;
  };
  // Stored On ends in mode 2 with the flags clear, and OnPunch in mode 2 with them set. OnRec over
  // a shown On ends in mode 1 with the flags set, and none pressed ends in mode 0 with both flags
  // set by the releases.
  const Case cases[] = {
      {"On", {0, 0, 0, 1}, {0xFFFF, 0xFFFF}, {kOn}, 2, {0, 0}},
      {"OnPunch", {0, 0, 0, 0}, {0, 0}, {kOnPunch}, 2, {0xFFFF, 0xFFFF}},
      {"OnRec, with On shown before", {0, 0, 0, 2}, {0, 0}, {kOnRec}, 1, {0xFFFF, 0xFFFF}},
      {"none", {0, 0, 0, 2}, {0xFFFF, 0xFFFF}, {}, 0, {0xFFFF, 0xFFFF}},
  };
  StartCards(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pair(1).record = c.before;
    Pair(1).punch = c.punchBefore;
    OpenMonitors();
    for (const char* name : {kOn, kOnPunch, kOnRec}) {
      const bool pressed = std::find(c.stored.begin(), c.stored.end(), name) != c.stored.end();
      // Writes the section named by the window caption plus the suffix passed to LoadFormState,
      // one 1 or 0 per mode button.
      win::WritePrivateProfileStringA("Analog Input Monitors live", name, pressed ? "1" : "0",
                                      settings::kSettingsFileName);
    }
    // The loading flag brackets the load, as in the output window's named-load test.
    monitors->SetLoadingFlag(true);
    settings::LoadFormState(monitors, settings::kSettingsFileName, " live", 0, false);
    monitors->SetLoadingFlag(false);
    EXPECT_EQ(Pair(1).record[3], c.mode);
    EXPECT_EQ(Pair(1).punch, c.punch);
    CloseMonitors();
  }
}

}  // namespace
}  // namespace mixer::test

namespace mixer::test {
namespace {

// The entries after the standard ones: the section boxes by place, the panel, the info entry and
// the settings entries; an unchecked box shows without its check mark.
TEST_F(InputWindowsTest, SystemMenusOfBothWindows) {
  // The input window's unchecked peak-meter box shows as a missing [x] on its entry. The monitor
  // window has no Routing or Peak Meter entry, only its Fader box and the shared entries.
  StartCards(1);
  OpenInputs()->chkPeakMeter->SetChecked(false);
  OpenMonitors();
  // The product's entries all begin with a blank; the standard ones do not.
  auto extras = [](forms::TCustomForm* window) {
    std::vector<std::string> texts;
    for (const win::host::MenuEntry& e : win::host::SystemMenuEntries(window->Handle())) {
      // rfind from position 0 tests whether the text starts with a blank, and a checked entry gets
      // " [x]" appended, so its check state is compared along with the text.
      if (!e.separator && e.text.rfind(' ', 0) == 0) texts.push_back(e.text + (e.checked ? " [x]" : ""));
    }
    return texts;
  };
  EXPECT_EQ(extras(inputs),
            (std::vector<std::string>{" &Routing [x]", " &Peak Meter", " &Fader [x]", " Fenstersteuerung anzeigen [x]",
                                      " Info...", " Einstellungen &laden ...", " Einstellungen sp&eichern ..."}));
  EXPECT_EQ(extras(monitors), (std::vector<std::string>{" &Fader [x]", " Fenstersteuerung anzeigen [x]", " Info...",
                                                        " Einstellungen &laden ...", " Einstellungen sp&eichern ..."}));
}

}  // namespace
}  // namespace mixer::test
