#include "mixer/frm_mon.h"

#include "card/driver_contract.h"
#include "mixer/design_table.h"
#include "mixer/frm_analog_inp.h"
#include "mixer/input_scales.h"
#include "mixer/input_window_design.h"
#include "mixer/input_windows.h"

namespace mixer {

namespace {

constexpr TFaderMessages kMonitorLevelMessages{card::WIDM_SET_MONITOR_LEVEL, card::WIDM_GET_MONITOR_LEVEL,
                                               PositionToCardValue, MonitorLevelToPosition};

// The first card's pair columns, all standing directly in grpSliders.
struct TMonitorColumn {
  int x;
  const char* on;
  const char* onPunch;
  const char* onRec;
  const char* mutePlay;
  const char* faders;  // fader panel: left and right fader, link box
  const char* leftFader;
  const char* rightFader;
  const char* link;
};

constexpr TMonitorColumn kColumns[] = {
    //  x   "On"             "OnPunch"        "OnRec"          "Mute Play"      fader panel  faders                link box
    {6,   "SpeedButton10", "SpeedButton8",  "SpeedButton7",  "SpeedButton23", "Panel5", "scrOut2", "scrOut1", "chkLink12"},
    {84,  "SpeedButton11", "SpeedButton13", "SpeedButton14", "SpeedButton24", "Panel2", "Slider1", "Slider2", "chkLink34"},
    {162, "SpeedButton15", "SpeedButton17", "SpeedButton18", "SpeedButton25", "Panel3", "Slider3", "Slider4", "chkLink56"},
    {240, "SpeedButton19", "SpeedButton21", "SpeedButton22", "SpeedButton26", "Panel4", "Slider5", "Slider6", "chkLink78"},
};

constexpr design::TScaleMark kLevelScale[] = {{"+12", 85}, {"0", 110}, {"-10", 131}, {"-20", 153}, {"-35", 184}};
constexpr design::TScaleMark kLevelUnit[] = {{"dB", 221}};
constexpr int kFaderPanelTop = 75;

// The channel-number labels under the fader panels.
constexpr int kNumberX[] = {18, 38, 94, 114, 172, 192, 250, 270};

constexpr int kDesignHeight = 331;
constexpr int kPairsPerCard = 4;

}  // namespace

TfrmMon::TfrmMon(forms::TComponent* owner) : TMixerWindow(owner, kAnalogInFamily) {
  BeginLoading();
  SetName("frmMon");
  SetCaption("Analog Input Monitors");
  SetBounds(Left(), Top(), 330, kDesignHeight);
  BuildDesign();
  OnCreate = [this](forms::TObject* sender) { FormCreate(sender); };
  EndLoading();
}

void TfrmMon::BuildDesign() {
  using namespace design;
  auto button = [this](int groupIndex, void (TfrmMon::*handler)(forms::TObject*)) {
    return [this, groupIndex, handler](forms::TSpeedButton* b) {
      b->SetGroupIndex(groupIndex);
      b->SetAllowAllUp(true);
      b->OnClick = [this, handler](forms::TObject* sender) { (this->*handler)(sender); };
    };
  };
  auto fader = [this](int number) {
    return [this, number](controls::TSlider* slider) {
      AsFader(slider, number);
      slider->OnChange = [this](forms::TObject* sender) { SliderChange(sender); };
    };
  };
  auto link = [this](forms::TCheckBox* box) {
    box->SetChecked(true);
    box->OnClick = [this](forms::TObject* sender) { chkLinkClick(sender); };
  };
  TLabelNames labels;
  std::vector<TDesignRow> rows = {
      //  member     name          parent      left top width height  tag  captions
      Row(pnChecks,   "pnChecks",   "",         {0, 273, 322, 31},     -1,  {}, AsCheckPanel),
      Row(chkFaders,  "chkFaders",  "pnChecks", {8, 8, 97, 17},        -1,  {" &Fader"},
          [this](forms::TCheckBox* box) {
            box->SetChecked(true);
            box->OnClick = [this](forms::TObject* sender) { chkFadersClick(sender); };
          }),
      Row(pnGround,   "pnGround",   "",         {0, 0, 322, 273},      0,   {}, AsMainPanel),
      Row(grpSliders, "grpSliders", "pnGround", {0, 0, 322, 273},      0,   {},
          [](forms::TScrollBox* box) { AsCardScrollBox(box, 4); }),
  };
  for (int p = 0; p < kPairsPerCard; ++p) {
    const TMonitorColumn& c = kColumns[p];
    const int modeGroup = p + 1;
    const int muteGroup = kMuteGroupBase + p;
    rows.push_back(Row<forms::TSpeedButton>(c.on, "grpSliders", {c.x, 6, 53, 17}, mbOn, {"On"},
                                            button(modeGroup, &TfrmMon::MonModeClick)));
    rows.push_back(Row<forms::TSpeedButton>(c.onPunch, "grpSliders", {c.x, 22, 53, 17}, mbOnPunch, {"OnPunch"},
                                            button(modeGroup, &TfrmMon::MonModeClick)));
    rows.push_back(Row<forms::TSpeedButton>(c.onRec, "grpSliders", {c.x, 38, 53, 17}, mbOnRec, {"OnRec"},
                                            button(modeGroup, &TfrmMon::MonModeClick)));
    rows.push_back(Row<forms::TSpeedButton>(c.mutePlay, "grpSliders", {c.x, 56, 53, 17}, mbMutePlay, {"Mute Play"},
                                            button(muteGroup, &TfrmMon::MuteWaveOutClick)));
    rows.push_back(Row<forms::TPanel>(c.faders, "grpSliders", {c.x, kFaderPanelTop, 53, 160}, 0, {}, AsColumn));
    rows.push_back(Row<controls::TSlider>(c.leftFader, c.faders, {12, 12, 4, 112}, 0, {}, fader(2 * p + 1)));
    rows.push_back(Row<controls::TSlider>(c.rightFader, c.faders, {36, 12, 4, 112}, 0, {}, fader(2 * p + 2)));
    rows.push_back(Row<forms::TCheckBox>(c.link, c.faders, {20, 137, 15, 17}, -1, {"chkLinkInp34"}, link));
    AddBracketGlyphs(rows, labels, c.faders, 133);
    AddGuides(rows, labels, c.faders, 2 - kFaderPanelTop, kLevelScale);
    AddScaleLabels(rows, labels, "grpSliders", c.x + 55, kLevelScale);
    AddScaleLabels(rows, labels, "grpSliders", c.x + 55, kLevelUnit);
  }
  for (int k = 0; k < 8; ++k) AddChannelNumber(rows, labels, "grpSliders", {kNumberX[k], 237, 13, 14}, k + 1);
  mixer::BuildDesign(this, rows);
}

void TfrmMon::FormCreate(forms::TObject*) { CreateMixerWindow(); }

int& TfrmMon::KindHeightLimit() {
  static int limit = kDesignHeight;
  return limit;
}

std::vector<TCardContainer> TfrmMon::CardContainers() {
  return {{grpSliders, [this](forms::TCustomForm* window, forms::TControl*& clone) { RenameMonitorClone(window, clone); }}};
}

// Faders and link boxes as every analog window renames them; a button serves the pair of its
// card (group index + 4 per card) and stays unnamed; a channel-number label shows its channel.
void TfrmMon::RenameMonitorClone(forms::TCustomForm*, forms::TControl*& clone) {
  if (RenameClone(clone)) return;
  if (auto* button = dynamic_cast<forms::TSpeedButton*>(clone)) {
    button->SetGroupIndex(button->GroupIndex() + kPairsPerCard * CardBeingCloned());
  } else if (dynamic_cast<forms::TLabel*>(clone) != nullptr && clone->Tag() > 0) {
    RenumberLabel(clone);
  }
}

int TfrmMon::FullWidth() const { return 330 * card::CardCount - 16 * (card::CardCount - 1); }

const TFaderMessages* TfrmMon::FaderMessages() const { return &kMonitorLevelMessages; }

void TfrmMon::AllocateBlocks() {
  punchBlock_.Allocate(4);
  recordBlock_.Allocate(4);
}

void TfrmMon::DoDestroy() {
  TMixerWindow::DoDestroy();
  punchBlock_.Free();
  recordBlock_.Free();
}

void TfrmMon::ReadFromCard() {
  ReadFaders();
  ReadButtons();
}

TPairState TfrmMon::ReadPairState(int pair) {
  SendToChannel(2 * pair, card::WIDM_GET_PAIR_STATE, recordBlock_.Address());
  return TPairState::FromValue(recordBlock_.DWord(0));
}

void TfrmMon::WritePairState(int pair, const TPairState& record) {
  const std::uint32_t value = record.Value();
  recordBlock_.SetWord(0, static_cast<std::uint16_t>(value));
  recordBlock_.SetWord(2, static_cast<std::uint16_t>(value >> 16));
  SendToChannel(2 * pair, card::WIDM_SET_PAIR_STATE, value);
  if (TfrmAnalogInp* inputs = ExistingAnalogInputWindow()) inputs->StorePairState(pair, record);
}

void TfrmMon::WritePunchFlags(int pair, std::uint16_t flag) {
  punchBlock_.SetWord(0, flag);
  punchBlock_.SetWord(2, flag);
  SendToChannel(2 * pair, card::WIDM_SET_MONITOR_PUNCH, punchBlock_.DWord(0));
}

void TfrmMon::ReadButtons() {
  int recordPair = -1;
  int punchPair = -1;
  TPairState record;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* button = dynamic_cast<forms::TSpeedButton*>(Components(i));
    if (button == nullptr) continue;
    const auto kind = static_cast<TMonitorButton>(button->Tag());
    const int pair = MonitorButtonPair(kind, button->GroupIndex());
    if (pair != recordPair) {
      record = ReadPairState(pair);
      recordPair = pair;
    }
    if (pair != punchPair) {
      SendToChannel(2 * pair, card::WIDM_GET_MONITOR_PUNCH, punchBlock_.Address());
      punchPair = pair;
    }
    button->SetDown(ShownPressed(kind, record, punchBlock_.Word(0)));
  }
}

forms::TSpeedButton* TfrmMon::PressedModeButton(const forms::TSpeedButton* button) const {
  forms::TWinControl* parent = button->Parent();
  if (parent == nullptr) return nullptr;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* other = dynamic_cast<forms::TSpeedButton*>(parent->Controls(i));
    if (other != nullptr && other->GroupIndex() == button->GroupIndex() && other->Tag() != mbMutePlay &&
        other->Down()) {
      return other;
    }
  }
  return nullptr;
}

// Pressed: the mode first, then the punch flags; released: the other way round. While a named
// section loads, every mode button's handler runs, the released ones too; a released button then
// acts for the button of its pair that shows pressed, so that the card ends in the state the
// buttons show once the pair's last button has been loaded.
void TfrmMon::MonModeClick(forms::TObject* sender) {
  auto* button = dynamic_cast<forms::TSpeedButton*>(sender);
  if (button == nullptr) return;
  const int pair = MonitorButtonPair(static_cast<TMonitorButton>(button->Tag()), button->GroupIndex());
  TPairState record = ReadPairState(pair);
  forms::TSpeedButton* pressed = button->Down() ? button : LoadingFlag() ? PressedModeButton(button) : nullptr;
  if (pressed != nullptr) {
    const auto kind = static_cast<TMonitorButton>(pressed->Tag());
    record.MonitorMode = MonitorModeFor(kind, true);
    WritePairState(pair, record);
    WritePunchFlags(pair, PunchFlagFor(kind, true));
  } else {
    const auto kind = static_cast<TMonitorButton>(button->Tag());
    WritePunchFlags(pair, PunchFlagFor(kind, false));
    record.MonitorMode = MonitorModeFor(kind, false);
    WritePairState(pair, record);
  }
}

void TfrmMon::MuteWaveOutClick(forms::TObject* sender) {
  auto* button = dynamic_cast<forms::TSpeedButton*>(sender);
  if (button == nullptr) return;
  const int pair = MonitorButtonPair(mbMutePlay, button->GroupIndex());
  TPairState record = ReadPairState(pair);
  record.PlayMute = button->Down() ? 1 : 0;
  WritePairState(pair, record);
  // The punch flags go back as the card has them.
  SendToChannel(2 * pair, card::WIDM_GET_MONITOR_PUNCH, punchBlock_.Address());
  SendToChannel(2 * pair, card::WIDM_SET_MONITOR_PUNCH, punchBlock_.DWord(0));
}

void TfrmMon::chkFadersClick(forms::TObject*) {
  UpdateSystemMenuItem(chkFaders);
  ShowSection({pnGround, pnGround->Height(), {}}, chkFaders->Checked());
}

}  // namespace mixer
