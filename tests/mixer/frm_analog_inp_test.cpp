// The analog input window on the recording wave driver: its design and clones, the source buttons
// and the pair records they send, reading sources and gains from the card, the sections and the
// window's size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/driver_contract.h"
#include "host/forms/host.h"
#include "mixer/input_cards.h"
#include "mixer/monitor_modes.h"
#include "host/win/profile.h"
#include "settings/form_state.h"

namespace mixer::test {
namespace {

using card::WIDM_GET_INPUT_GAIN;
using card::WIDM_GET_MONITOR_LEVEL;
using card::WIDM_GET_PAIR_STATE;
using card::WIDM_SET_INPUT_GAIN;
using card::WIDM_SET_PAIR_STATE;
using card::WIDM_STOP_METERING;

using AnalogInputTest = InputWindowsTest;

// Keeps the order of the given names and lists those that are pressed speed buttons; a name that
// is missing or not a speed button is skipped.
std::vector<std::string> DownButtons(forms::TCustomForm* window, const std::vector<const char*>& names) {
  std::vector<std::string> down;
  for (const char* name : names) {
    auto* button = dynamic_cast<forms::TSpeedButton*>(window->FindComponent(name));
    if (button != nullptr && button->Down()) down.push_back(name);
  }
  return down;
}

// The source buttons of the second card's pair 2 (channels 10 and 11): left Line / Mic, right
// Line / Mic, CD.
const std::vector<const char*> kCardTwoPairTwo = {"Route0000000A", "Route0001000A", "Route0000000B",
                                                  "Route0001000B", "Route0002000A"};

TEST_F(AnalogInputTest, DesignOfTheFirstCard) {
  StartCards(1);
  TfrmAnalogInp* w = OpenInputs(false);
  EXPECT_EQ(w->Caption(), "Analog Inputs");
  EXPECT_EQ(w->Height(), 512);
  EXPECT_EQ(w->HeightLimit(), 512);
  struct Source {
    const char* name;
    std::int32_t tag;
    int group;
    forms::TRect bounds;
  };
  // A tag holds the source in its upper half (0 Line, 1 Mic, 2 CD, as in the clone names) and the
  // channel in its lower half, so 0x20002 is CD on channel 2; group 1 takes the even channel of a
  // pair, group 2 the odd one.
  const Source sources[] = {
      {"SpeedButton14", 0x0, 1, forms::Bounds(4, 21, 22, 16)},
      {"SpeedButton13", 0x10000, 1, forms::Bounds(4, 40, 21, 14)},
      {"SpeedButton16", 0x1, 2, forms::Bounds(27, 21, 22, 16)},
      {"SpeedButton15", 0x10001, 2, forms::Bounds(27, 38, 22, 16)},
      {"SpeedButton2", 0x2, 1, forms::Bounds(4, 21, 22, 16)},
      {"SpeedButton1", 0x10002, 1, forms::Bounds(4, 38, 22, 16)},
      {"SpeedButton17", 0x20002, 1, forms::Bounds(4, 4, 45, 16)},
      {"SpeedButton12", 0x7, 2, forms::Bounds(27, 21, 22, 16)},
      {"SpeedButton11", 0x10007, 2, forms::Bounds(27, 38, 22, 16)},
  };
  // ASSERT stops at the first missing button, since the checks after it would dereference null.
  for (const Source& s : sources) {
    forms::TSpeedButton* b = Button(w, s.name);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Tag(), s.tag) << s.name;
    EXPECT_EQ(b->GroupIndex(), s.group) << s.name;
    EXPECT_TRUE(b->AllowAllUp()) << s.name;
    EXPECT_EQ(b->BoundsRect(), s.bounds) << s.name;
  }
  // The CD button is a child of pnSrcSel34, the column that the second-card test finds cloned per
  // card.
  EXPECT_EQ(Button(w, "SpeedButton17")->Caption(), "CD");
  EXPECT_EQ(Button(w, "SpeedButton17")->Parent()->Name(), "pnSrcSel34");

  // Faders of pair 3 and 4 are named against their numbers, as the design has them.
  const std::pair<const char*, int> faders[] = {{"Slider1", 1}, {"Slider2", 2}, {"Slider6", 5},
                                                {"Slider5", 6}, {"Slider8", 7}, {"Slider7", 8}};
  for (auto [name, number] : faders) {
    auto* fader = dynamic_cast<controls::TSlider*>(w->FindComponent(name));
    ASSERT_NE(fader, nullptr) << name;
    EXPECT_EQ(fader->Number(), number) << name;
    // Every fader tops out at 32767, half of the card's 16-bit gain scale (see
    // GainScaleBetweenFadersAndCard).
    EXPECT_EQ(fader->Max(), 32767);
    EXPECT_NE(fader->LinkCheck(), nullptr) << name;
  }
  // Meter8 carries channel 7: meter tags count from 0, fader numbers from 1.
  EXPECT_EQ(w->FindComponent("Meter8")->Tag(), 7);
  EXPECT_EQ(w->FindComponent("chkLink56")->Tag(), -1);
  EXPECT_EQ(w->MeterList().size(), 8u);
  // These three heights are the steps by which the sections test shrinks the 512-pixel window.
  EXPECT_EQ(w->pnSrcSel12->Height(), 58);
  EXPECT_EQ(w->pnMeter12->Height(), 176);
  EXPECT_EQ(w->pnSlider12->Height(), 160);
}

TEST_F(AnalogInputTest, SecondCardsClonesAreNamedAndNumberedForItsChannels) {
  StartCards(2);
  TfrmAnalogInp* w = OpenInputs(false);
  for (const char* name : {"Route00000008", "Route00010008", "Route0002000A", "Route0001000F", "Slider9",
                           "Slider16", "chkLink910", "chkLink1516"}) {
    EXPECT_NE(w->FindComponent(name), nullptr) << name;
  }
  // The CD button stands in the clone of its column, one card step (312) right of the first.
  EXPECT_EQ(Button(w, "Route0002000A")->Parent()->Left(), 82 + 312);
  // The clone column's own parent is pnSrcSel, so cloned columns sit in the shared source panel.
  EXPECT_EQ(Button(w, "Route0002000A")->Parent()->Parent(), w->pnSrcSel);
  EXPECT_EQ(w->MeterList().size(), 16u);
  EXPECT_EQ(w->MeterList()[15]->Tag(), 15);
  std::vector<std::string> numbers;
  // The number labels run on across cards, 9 to 16 for the second card's channels.
  for (int i = 0; i < w->pnNumbers->ControlCount(); ++i) numbers.push_back(w->pnNumbers->Controls(i)->Caption());
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13",
                                               "14", "15", "16"}));
  // The CD button serves both channels of the second card's pair 2 (10 and 11); channel 9 belongs
  // to its pair 1, which has no CD button.
  EXPECT_EQ(w->RouteTable().Button(10, skCD), Button(w, "Route0002000A"));
  EXPECT_EQ(w->RouteTable().Button(11, skCD), Button(w, "Route0002000A"));
  EXPECT_EQ(w->RouteTable().Button(9, skCD), nullptr);
  EXPECT_EQ(w->RouteTable().Button(15, skMic), Button(w, "Route0001000F"));
}

TEST_F(AnalogInputTest, WidestForAllItsCards) {
  // The widest size grows by 314 per card from 330 (2 cards: 644, 4 cards: 1272), while the
  // narrowest stays 174 whatever the count.
  for (auto [cards, width] : {std::pair{1, 330}, {2, 644}, {4, 1272}}) {
    SCOPED_TRACE(cards);
    // A new card count needs a fresh driver, so the previous installation is dropped first.
    installed.reset();
    driver = std::make_shared<win::host::RecordingWaveDriver>();
    StartCards(cards);
    TfrmAnalogInp* w = OpenInputs();
    w->SetWidth(3000);
    EXPECT_EQ(w->Width(), width);
    w->SetWidth(10);
    EXPECT_EQ(w->Width(), 174);
    CloseInputs();
  }
}

// The second card's pair 2 (channels 10 and 11, pair index 5) before and after a click.
TEST_F(AnalogInputTest, SourceButtonsSendThePairRecord) {
  struct Case {
    const char* what;
    std::array<std::uint8_t, 4> before;
    const char* click;
    std::vector<SentMessage> sent;
    std::vector<std::string> down;
  };
  // Byte 0 is the left input's source and byte 2 the right's, bytes 1 and 3 pass through, and the
  // record packs low byte first: in the first case {0,1,1,2} with CD becomes {2,1,2,2}, sent as
  // 0x02020102 on channel 10, the clicked button's channel.
  const Case cases[] = {
      {"CD takes both inputs", {0, 1, 1, 2}, "Route0002000A",
       {{WIDM_SET_PAIR_STATE, 10, 0x02020102}}, {"Route0002000A"}},
      {"Mic of the right input leaves CD for both", {2, 0, 2, 1}, "Route0001000B",
       {{WIDM_SET_PAIR_STATE, 11, 0x01010001}}, {"Route0001000A", "Route0001000B"}},
      {"Line of the left input leaves CD for both", {2, 0, 2, 0}, "Route0000000A",
       {{WIDM_SET_PAIR_STATE, 10, 0x00000000}}, {"Route0000000A", "Route0000000B"}},
      {"Line of one input changes only that input", {1, 0, 1, 2}, "Route0000000B",
       {{WIDM_SET_PAIR_STATE, 11, 0x02000001}}, {"Route0001000A", "Route0000000B"}},
      {"the pressed button clicked again stays pressed and sends nothing", {1, 0, 0, 0}, "Route0001000A",
       {}, {"Route0001000A", "Route0000000B"}},
      {"CD clicked again stays pressed", {2, 0, 2, 0}, "Route0002000A", {}, {"Route0002000A"}},
  };
  StartCards(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Pair index 5 is the second card's pair 2; the record is set before each open so the window
    // reads it while opening.
    Pair(5).record = c.before;
    OpenInputs();
    // Drops the reads made while opening, so only the click's messages are compared.
    ForgetSent();
    Click(Button(inputs, c.click));
    EXPECT_EQ(SentBy(inputs, {WIDM_SET_PAIR_STATE}), c.sent);
    EXPECT_EQ(DownButtons(inputs, kCardTwoPairTwo), c.down);
    if (!c.sent.empty()) {
      // The record the window keeps must match what it sent.
      EXPECT_EQ(inputPairs->Record(5).Value(), c.sent[0].value);
    }
    CloseInputs();
  }
}

TEST_F(AnalogInputTest, ASourceChangeReadsTheGainsAgain) {
  StartCards(1);
  OpenInputs();
  Pair(1).gain = {200, 7};
  ForgetSent();
  Click(Button(inputs, "SpeedButton1"));
  // The record sent, 0x1, has Mic in byte 0 and zero elsewhere, and it goes out before any gain
  // read.
  EXPECT_EQ(SentBy(inputs, {WIDM_SET_PAIR_STATE, WIDM_GET_INPUT_GAIN}).front(), (SentMessage{WIDM_SET_PAIR_STATE, 2, 0x1}));
  // After the change all eight channels of the card are read again, and gains 200 and 7 land at
  // fader positions 100 and 4.
  EXPECT_EQ(SentBy(inputs, {WIDM_GET_INPUT_GAIN}).size(), 8u);
  EXPECT_EQ(static_cast<controls::TSlider*>(inputs->FindComponent("Slider3"))->Position(), 100);
  EXPECT_EQ(static_cast<controls::TSlider*>(inputs->FindComponent("Slider4"))->Position(), 4);
}

TEST_F(AnalogInputTest, ShowsTheSourcesTheCardReports) {
  struct Case {
    const char* what;
    int pair;
    std::array<std::uint8_t, 4> record;
    std::vector<std::string> down;
  };
  const std::vector<const char*> pair1 = {"SpeedButton14", "SpeedButton13", "SpeedButton16", "SpeedButton15"};
  const std::vector<const char*> pair2 = {"SpeedButton2", "SpeedButton1", "SpeedButton4", "SpeedButton3",
                                          "SpeedButton17"};
  // In the first case byte 0 (Line) presses pair 2's left Line button and byte 2 (Mic) its right
  // Mic button; in the last, the unknown left source 7 presses nothing on the left.
  const Case cases[] = {
      {"Line and Mic", 1, {0, 0, 1, 0}, {"SpeedButton2", "SpeedButton3"}},
      {"CD releases Line and Mic of both inputs", 1, {2, 0, 2, 0}, {"SpeedButton17"}},
      {"CD on one input only", 1, {0, 0, 2, 0}, {"SpeedButton17"}},
      // A pair without a CD button that reports CD shows no source at all.
      {"CD where there is no CD button", 0, {2, 0, 2, 0}, {}},
      {"a source the window does not know", 0, {7, 0, 1, 0}, {"SpeedButton15"}},
  };
  StartCards(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every pair is reset so a record from an earlier case cannot show through.
    pairs = {};
    Pair(c.pair).record = c.record;
    OpenInputs();
    EXPECT_EQ(DownButtons(inputs, c.pair == 0 ? pair1 : pair2), c.down);
    CloseInputs();
  }
}

TEST_F(AnalogInputTest, UnansweredReadsShowLineAndFadersAtZero) {
  StartCards(1);
  // With no reads answered every input shows Line (source 0) and every fader stands at 0.
  answerReads = false;
  OpenInputs();
  EXPECT_EQ(DownButtons(inputs, {"SpeedButton14", "SpeedButton13", "SpeedButton16", "SpeedButton15", "SpeedButton2",
                                 "SpeedButton1", "SpeedButton17"}),
            (std::vector<std::string>{"SpeedButton14", "SpeedButton16", "SpeedButton2"}));
  EXPECT_EQ(static_cast<controls::TSlider*>(inputs->FindComponent("Slider1"))->Position(), 0);
}

TEST_F(AnalogInputTest, GainScaleBetweenFadersAndCard) {
  StartCards(1);
  // Card gains show at half on the faders: 65534 gives 32767, 1 gives 0, and 7 gives 4 on Slider4.
  Pair(0).gain = {65534, 1};
  Pair(1).gain = {65535, 7};
  OpenInputs();
  auto fader = [this](const char* name) { return static_cast<controls::TSlider*>(inputs->FindComponent(name)); };
  EXPECT_EQ(fader("Slider1")->Position(), 32767);
  EXPECT_EQ(fader("Slider2")->Position(), 0);
  // Full scale is one step above the fader's range: the fader stands at its top.
  EXPECT_EQ(fader("Slider3")->Position(), 32767);
  EXPECT_EQ(fader("Slider4")->Position(), 4);

  // Unlinking the first pair lets Slider2 move on its own.
  static_cast<forms::TCheckBox*>(inputs->FindComponent("chkLink12"))->SetChecked(false);
  ForgetSent();
  fader("Slider2")->SetPosition(32767);
  // Fader 32767 goes back as 65534 (0xFFFE); the message carries both gains of the pair as two
  // 16-bit halves on channel 1, and the stored pair takes both.
  EXPECT_EQ(SentBy(inputs, {WIDM_SET_INPUT_GAIN}), (std::vector<SentMessage>{{WIDM_SET_INPUT_GAIN, 1, 0xFFFEFFFE}}));
  EXPECT_EQ(Pair(0).gain, (std::array<std::uint16_t, 2>{65534, 65534}));
}

TEST_F(AnalogInputTest, SectionsChangeTheHeightAndGrpInputGoesWithTheLast) {
  StartCards(1);
  TfrmAnalogInp* w = OpenInputs();
  // The frame is the window's non-client height, so with every section off the client area is 47
  // pixels high.
  const int frame = w->Height() - w->ClientHeight();
  struct Step {
    forms::TCheckBox* box;
    bool checked;
    int height;
    int metersTop;
    int numbersTop;
  };
  // Hiding the source selection takes 58 and moves the meters from 64 up to 6; the gain faders
  // take 160 more; hiding the peak meters leaves only the 47-pixel client area, and grpInput hides
  // too; checking them again restores the same heights in reverse.
  const Step steps[] = {
      {w->chkSourceSelect, false, 512 - 58, 64 - 58, 402 - 58},
      {w->chkGainSlider, false, 512 - 58 - 160, 6, 402 - 58 - 160},
      {w->chkPeakMeter, false, 47 + frame, 6, 402 - 58 - 160 - 176},
      {w->chkPeakMeter, true, 512 - 58 - 160, 6, 402 - 58 - 160},
      {w->chkSourceSelect, true, 512 - 160, 64, 402 - 160},
      {w->chkGainSlider, true, 512, 64, 402},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.box->Name() + (s.checked ? " on" : " off"));
    s.box->SetChecked(s.checked);
    EXPECT_EQ(w->Height(), s.height);
    EXPECT_EQ(w->HeightLimit(), s.height);
    EXPECT_EQ(w->pnMeters->Top(), s.metersTop);
    EXPECT_EQ(w->pnNumbers->Top(), s.numbersTop);
    // grpInput is hidden only in the step where all three sections are off.
    EXPECT_EQ(w->grpInput->Visible(), s.height != 47 + frame);
  }
}

TEST_F(AnalogInputTest, UncheckingPeakMeterStopsMeteringOnEveryPairAndTheTimers) {
  StartCards(2);
  TfrmAnalogInp* w = OpenInputs();
  ASSERT_TRUE(w->Metering());
  ForgetSent();
  w->chkPeakMeter->SetChecked(false);
  std::vector<SentMessage> expected;
  // Two cards have eight pairs, and each gets one stop on its even channel 0, 2, ..., 14.
  for (int channel = 0; channel < 16; channel += 2) expected.push_back({WIDM_STOP_METERING, channel, 0});
  EXPECT_EQ(SentBy(w, {WIDM_STOP_METERING}), expected);
  EXPECT_EQ(w->TickTimer(), 0u);
  EXPECT_EQ(w->PollTimer(), 0u);
  EXPECT_FALSE(w->pnMeters->Visible());
}

// A named section sets the source buttons in ownership order and runs their handler each time:
// released buttons stay released and send nothing, pressed ones send their pair's record.
TEST_F(AnalogInputTest, LoadingANamedSectionSendsThePressedSources) {
  StartCards(1);
  Pair(1).record = {0, 0, 0, 1};
  OpenInputs();
  // The section name is the caption plus the suffix given to LoadFormState, here " live".
  win::WritePrivateProfileStringA("Analog Inputs live", "SpeedButton17", "1", settings::kSettingsFileName);
  for (const char* released : {"SpeedButton2", "SpeedButton1", "SpeedButton4", "SpeedButton3"}) {
    win::WritePrivateProfileStringA("Analog Inputs live", released, "0", settings::kSettingsFileName);
  }
  ForgetSent();
  inputs->SetLoadingFlag(true);
  settings::LoadFormState(inputs, settings::kSettingsFileName, " live", 0, false);
  inputs->SetLoadingFlag(false);
  // Every pressed button sends, the loaded CD of pair 2 among them; its released buttons send nothing.
  std::vector<SentMessage> pairTwo;
  for (const SentMessage& sent : SentBy(inputs, {WIDM_SET_PAIR_STATE})) {
    if (sent.channel == 2 || sent.channel == 3) pairTwo.push_back(sent);
  }
  // Pair 2's record {0,0,0,1} with CD loaded for both inputs becomes {2,0,2,1}, sent as 0x01020002
  // on channel 2; byte 3 passes through.
  EXPECT_EQ(pairTwo, (std::vector<SentMessage>{{WIDM_SET_PAIR_STATE, 2, 0x01020002}}));
  EXPECT_EQ(DownButtons(inputs, {"SpeedButton2", "SpeedButton1", "SpeedButton4", "SpeedButton3", "SpeedButton17"}),
            (std::vector<std::string>{"SpeedButton17"}));
  // The faders are not read again while loading: the section sets them.
  EXPECT_TRUE(SentBy(inputs, {WIDM_GET_INPUT_GAIN}).empty());
}

TEST_F(AnalogInputTest, ASourceChangeAsksTheMonitorWindowToReadTheCardAgain) {
  StartCards(1);
  OpenInputs();
  OpenMonitors();
  Pair(1).level = {100, 200};
  ForgetSent();
  Click(Button(inputs, "SpeedButton17"));
  // A source change on the input window makes the monitor window read all eight channel levels and
  // all four pair records again; the level 100 set for pair 1 shows as 50 on the monitor's
  // Slider1.
  EXPECT_EQ(SentBy(monitors, {WIDM_GET_MONITOR_LEVEL}).size(), 8u);
  EXPECT_EQ(SentBy(monitors, {WIDM_GET_PAIR_STATE}).size(), 4u);
  EXPECT_EQ(static_cast<controls::TSlider*>(monitors->FindComponent("Slider1"))->Position(), 50);
}

}  // namespace
}  // namespace mixer::test
