#include "mixer/frm_mon.h"

#include "card/driver_contract.h"
#include "mixer/input_scales.h"

namespace mixer {

namespace {

constexpr TFaderMessages kMonitorLevelMessages{card::WIDM_SET_MONITOR_LEVEL, card::WIDM_GET_MONITOR_LEVEL,
                                               PositionToCardValue, MonitorLevelToPosition};

constexpr int kDesignHeight = 331;
constexpr int kPairsPerCard = 4;

}  // namespace

TfrmMon::TfrmMon(forms::TComponent* owner, std::shared_ptr<TInputPairs> pairs)
    : TMixerWindow(owner, kAnalogInFamily, kindHeightLimit_),
      pairs_(std::move(pairs)),
      // A source change moves the card's monitor levels and modes of the pair.
      sourceChanges_(*pairs_, this, [this](int) {
        ReadFaders();
        ReadButtons();
      }) {
  BeginLoading();
  SetName("frmMon");
  SetCaption("Analog Input Monitors");
  SetBounds(Left(), Top(), 330, kDesignHeight);
  BuildDesign();
  EndLoading();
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
  pairs_->Store(pair, record);
  pairs_->Changed(pair, this);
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
