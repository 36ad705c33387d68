#include "mixer/frm_analog_inp.h"

#include <string>

#include "card/driver_contract.h"
#include "mixer/frm_mon.h"
#include "mixer/input_scales.h"
#include "mixer/input_windows.h"
#include "mixer/window_helpers.h"

namespace mixer {

namespace {

constexpr TFaderMessages kGainMessages{card::WIDM_SET_INPUT_GAIN, card::WIDM_GET_INPUT_GAIN, PositionToCardValue,
                                       GainToPosition};
constexpr TMeterMessages kInputMeterMessages{card::WIDM_START_METERING, card::WIDM_STOP_METERING,
                                             card::WIDM_GET_PEAKS};

constexpr int kDesignHeight = 512;

}  // namespace

TfrmAnalogInp::TfrmAnalogInp(forms::TComponent* owner) : TMixerWindow(owner, kAnalogInFamily) {
  BeginLoading();
  SetName("frmAnalogInp");
  SetCaption("Analog Inputs");
  SetBounds(Left(), Top(), 330, kDesignHeight);
  BuildDesign();
  OnCreate = [this](forms::TObject* sender) { FormCreate(sender); };
  EndLoading();
}

void TfrmAnalogInp::FormCreate(forms::TObject*) {
  CreateMixerWindow();
  routeTable_.Build(this, card::CardCount * kAnalogInFamily.channelsPerCard);
}

int& TfrmAnalogInp::KindHeightLimit() {
  static int limit = kDesignHeight;
  return limit;
}

std::vector<TCardContainer> TfrmAnalogInp::CardContainers() {
  TCloneCallback rename = [this](forms::TCustomForm* window, forms::TControl*& clone) {
    RenameSourceClone(window, clone);
  };
  TCloneCallback number = [this](forms::TCustomForm*, forms::TControl*& clone) { RenumberLabel(clone); };
  return {{pnSrcSel, rename}, {pnMeters, rename}, {pnSliders, rename}, {pnNumbers, number}};
}

// Faders, meters and link boxes as every analog window renames them; a source button adds the
// card's channels to its Tag's channel and is named "Route" with the Tag in hexadecimal.
void TfrmAnalogInp::RenameSourceClone(forms::TCustomForm*, forms::TControl*& clone) {
  if (RenameClone(clone)) return;
  if (auto* button = dynamic_cast<forms::TSpeedButton*>(clone)) {
    button->SetTag(button->Tag() + kAnalogInFamily.channelsPerCard * CardBeingCloned());
    button->SetName(RouteName(button->Tag()));
  }
}

int TfrmAnalogInp::FullWidth() const { return 330 * card::CardCount - 16 * (card::CardCount - 1); }

const TFaderMessages* TfrmAnalogInp::FaderMessages() const { return &kGainMessages; }
const TMeterMessages* TfrmAnalogInp::MeterMessages() const { return &kInputMeterMessages; }

void TfrmAnalogInp::AllocateBlocks() { pairStateBlock_.Allocate(kPairStateBlockSize); }

void TfrmAnalogInp::DoDestroy() {
  TMixerWindow::DoDestroy();
  pairStateBlock_.Free();
}

void TfrmAnalogInp::FormShow(forms::TObject* sender) {
  SetLoadingFlag(false);
  TMixerWindow::FormShow(sender);
}

void TfrmAnalogInp::ReadFromCard() {
  ReadSources();
  ReadFaders();
}

TPairState TfrmAnalogInp::PairState(int pair) const {
  return TPairState::FromValue(pairStateBlock_.DWord(4 * static_cast<std::size_t>(pair)));
}

void TfrmAnalogInp::StorePairState(int pair, const TPairState& record) {
  const std::uint32_t value = record.Value();
  pairStateBlock_.SetWord(4 * static_cast<std::size_t>(pair), static_cast<std::uint16_t>(value));
  pairStateBlock_.SetWord(4 * static_cast<std::size_t>(pair) + 2, static_cast<std::uint16_t>(value >> 16));
}

void TfrmAnalogInp::ReadSources() {
  const int pairs = card::CardCount * kAnalogInFamily.channelsPerCard / 2;
  for (int p = 0; p < pairs; ++p) {
    SendToChannel(2 * p, card::WIDM_GET_PAIR_STATE, pairStateBlock_.Address(4 * static_cast<win::DWORD>(p)));
    ShowSources(p, PairState(p));
  }
}

// On CD neither input shows Line or Mic; a pair that reports CD without having a CD button, or a
// source the window does not know, shows no source button pressed for that input.
void TfrmAnalogInp::ShowSources(int pair, const TPairState& record) {
  const bool onCD = record.OnCD();
  for (int channel : {2 * pair, 2 * pair + 1}) {
    const int kind = record.SourceOf(channel);
    SetButton(channel, skLine, !onCD && kind == skLine);
    SetButton(channel, skMic, !onCD && kind == skMic);
  }
  SetButton(2 * pair, skCD, onCD);
}

void TfrmAnalogInp::SetButton(int channel, int kind, bool down) const {
  if (forms::TSpeedButton* button = routeTable_.Button(channel, kind)) button->SetDown(down);
}

void TfrmAnalogInp::RouteButtonClick(forms::TObject* sender) {
  auto* button = dynamic_cast<forms::TSpeedButton*>(sender);
  if (button == nullptr) return;
  if (!button->Down()) {
    // The user clicked the pressed button: it stays pressed. A named load leaves it released.
    if (!LoadingFlag()) button->SetDown(true);
    return;
  }
  const int channel = RouteChannel(button->Tag());
  const auto kind = static_cast<TSourceKind>(RouteKind(button->Tag()));
  const int pair = channel / 2;
  const TSourceChoice choice = ChooseSource(PairState(pair), channel, kind);
  if (kind == skCD) {
    for (int c : {2 * pair, 2 * pair + 1}) {
      SetButton(c, skLine, false);
      SetButton(c, skMic, false);
    }
  } else if (choice.bothInputs) {
    SetButton(2 * pair, kind, true);
    SetButton(2 * pair + 1, kind, true);
  }
  StorePairState(pair, choice.record);
  SendToChannel(channel, card::WIDM_SET_PAIR_STATE, choice.record.Value());
  if (TfrmMon* monitor = ExistingMonitorWindow()) {
    monitor->ReadFaders();
    monitor->ReadButtons();
  }
  if (!LoadingFlag()) ReadFaders();
}

void TfrmAnalogInp::chkSourceSelectClick(forms::TObject*) {
  UpdateSystemMenuItem(chkSourceSelect);
  ShowSection({pnSrcSel, pnSrcSel12->Height(), {pnMeters, pnSliders, pnNumbers}}, chkSourceSelect->Checked());
}

void TfrmAnalogInp::chkPeakMeterClick(forms::TObject*) {
  UpdateSystemMenuItem(chkPeakMeter);
  const bool show = chkPeakMeter->Checked();
  if (!show) StopMetering();
  ShowSection({pnMeters, pnMeter12->Height(), {pnSliders, pnNumbers}}, show);
  if (show) StartMetering();
}

void TfrmAnalogInp::chkGainSliderClick(forms::TObject*) {
  UpdateSystemMenuItem(chkGainSlider);
  ShowSection({pnSliders, pnSlider12->Height(), {pnNumbers}}, chkGainSlider->Checked());
}

}  // namespace mixer
