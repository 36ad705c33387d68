#include "mixer/frm_analog_inp.h"

#include <string>

#include "card/driver_contract.h"
#include "mixer/input_scales.h"
#include "mixer/window_helpers.h"

namespace mixer {

namespace {

constexpr TFaderMessages kGainMessages{card::WIDM_SET_INPUT_GAIN, card::WIDM_GET_INPUT_GAIN, PositionToCardValue,
                                       GainToPosition};
constexpr TMeterMessages kInputMeterMessages{card::WIDM_START_METERING, card::WIDM_STOP_METERING,
                                             card::WIDM_GET_PEAKS};

constexpr int kDesignHeight = 512;

}  // namespace

TfrmAnalogInp::TfrmAnalogInp(forms::TComponent* owner, std::shared_ptr<TInputPairs> pairs)
    : TMixerWindow(owner, kAnalogInFamily, kindHeightLimit_), pairs_(std::move(pairs)) {
  BeginLoading();
  SetName("frmAnalogInp");
  SetCaption("Analog Inputs");
  SetBounds(Left(), Top(), 330, kDesignHeight);
  BuildDesign();
  EndLoading();
}

void TfrmAnalogInp::FormCreate(forms::TObject* sender) {
  TMixerWindow::FormCreate(sender);
  routeTable_.Build(this, card::CardCount * kAnalogInFamily.channelsPerCard);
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

// The pairs' block is this window's, as every block of a window.
void TfrmAnalogInp::AllocateBlocks() { pairs_->AllocateBlock(); }

void TfrmAnalogInp::DoDestroy() {
  TMixerWindow::DoDestroy();
  pairs_->FreeBlock();
}

void TfrmAnalogInp::FormShow(forms::TObject* sender) {
  SetLoadingFlag(false);
  TMixerWindow::FormShow(sender);
}

void TfrmAnalogInp::ReadFromCard() {
  ReadSources();
  ReadFaders();
}

void TfrmAnalogInp::ReadSources() {
  const int pairs = card::CardCount * kAnalogInFamily.channelsPerCard / 2;
  for (int p = 0; p < pairs; ++p) {
    SendToChannel(2 * p, card::WIDM_GET_PAIR_STATE, pairs_->Address(p));
    ShowSources(p, pairs_->Record(p));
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
  const TSourceChoice choice = ChooseSource(pairs_->Record(pair), channel, kind);
  if (kind == skCD) {
    for (int c : {2 * pair, 2 * pair + 1}) {
      SetButton(c, skLine, false);
      SetButton(c, skMic, false);
    }
  } else if (choice.bothInputs) {
    SetButton(2 * pair, kind, true);
    SetButton(2 * pair + 1, kind, true);
  }
  pairs_->Store(pair, choice.record);
  SendToChannel(channel, card::WIDM_SET_PAIR_STATE, choice.record.Value());
  pairs_->Changed(pair, this);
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
