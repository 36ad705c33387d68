/*
 * Builds and runs the analog output window: output faders, peak meters and mute buttons, with the
 * first card's controls cloned for every other card. Fader positions become 16-bit driver levels
 * on a log scale through OutputLevel, and OutputLevelPosition turns them back. Mute states live in
 * a shared table of 16-bit words at byte offset 2 × channel, and each change goes to the card as
 * the channel pair's two words in one 32-bit value.
 */
#include "mixer/frm_wave_level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "card/driver_contract.h"
#include "controls/rounding.h"

namespace mixer {

namespace {

// k = 65535 / log10(511), so that the position 510 (log10 511) is the full level.
const double kLevelFactor = 65535.0 / std::log10(511.0);

constexpr int kCardWidth = 331;  // the window for one card
// Each further card widens the window by 315, which is 16 less than one card: two cards give 331 +
// 315 = 646.
constexpr int kCardWidthStep = 315;

// Adapters with the signatures that TFaderMessages takes.
std::uint16_t ToDriver(int position) { return OutputLevel(position); }
int ToPosition(std::uint16_t level) { return OutputLevelPosition(level); }

constexpr TFaderMessages kFaderMessages{card::WODM_SETVOLUME, card::WODM_GETVOLUME, &ToDriver, &ToPosition};
constexpr TMeterMessages kMeterMessages{card::WODM_START_METERING, card::WODM_STOP_METERING, card::WODM_GET_PEAKS};

constexpr win::DWORD kMuteTableSize = 80;  // one 16-bit flag per channel index
// Written for a pressed button and 0 for a released one; reading counts any nonzero word as muted.
constexpr std::uint16_t kMuted = 0xFFFF;

}  // namespace

// Position 0 gives log10 1 = 0, position 510 gives 65535 and position 22 about 32949; positions
// beyond 510 clamp to 65535.
std::uint16_t OutputLevel(int position) {
  const int level = controls::RoundHalfEven(kLevelFactor * std::log10(position + 1.0));
  return static_cast<std::uint16_t>(std::clamp(level, 0, 65535));
}

// Inverse of OutputLevel: 0 gives 0, 65535 gives 511 − 1 = 510, and 32949 gives 22.
int OutputLevelPosition(std::uint16_t level) {
  return controls::RoundHalfEven(std::pow(10.0, level / kLevelFactor)) - 1;
}

TfrmWaveLevel::TfrmWaveLevel(forms::TComponent* owner) : TMixerWindow(owner, kAnalogOutFamily, kindHeightLimit_) {
  BeginLoading();
  SetName("frmWaveLevel");
  SetCaption("Analog Outputs");
  SetBounds(Left(), Top(), kCardWidth, 470);
  BuildDesign();
  EndLoading();
}

// Meters and faders get the card-control renaming; channel numbers get the renumbering.
std::vector<TCardContainer> TfrmWaveLevel::CardContainers() {
  const TCloneCallback cardControl = [this](forms::TCustomForm*, forms::TControl*& clone) { CloneCardControl(clone); };
  const TCloneCallback numberLabel = [this](forms::TCustomForm*, forms::TControl*& clone) { CloneNumberLabel(clone); };
  return {{pnMeters, cardControl}, {pnSliders, cardControl}, {pnNumbers, numberLabel}};
}

void TfrmWaveLevel::CloneCardControl(forms::TControl*& clone) {
  // When RenameClone has dealt with the control, nothing more is done here.
  if (RenameClone(clone)) return;
  if (auto* mute = dynamic_cast<forms::TSpeedButton*>(clone)) {
    // The tag becomes the button's channel on the cloned card and names the button in hex: tag 10
    // gives "Mute0000000A", which fits the 16-byte buffer.
    mute->SetTag(mute->Tag() + Family().channelsPerCard * CardBeingCloned());
    char name[16];
    std::snprintf(name, sizeof name, "Mute%08X", static_cast<unsigned>(mute->Tag()));
    mute->SetName(name);
  }
}

void TfrmWaveLevel::CloneNumberLabel(forms::TControl*& clone) { RenumberLabel(clone); }

int TfrmWaveLevel::FullWidth() const { return kCardWidth + kCardWidthStep * (card::CardCount - 1); }

const TFaderMessages* TfrmWaveLevel::FaderMessages() const { return &kFaderMessages; }
const TMeterMessages* TfrmWaveLevel::MeterMessages() const { return &kMeterMessages; }

void TfrmWaveLevel::AllocateBlocks() { muteTable_.Allocate(kMuteTableSize); }

void TfrmWaveLevel::ReadFromCard() {
  ReadFaders();
  ReadMuteButtons();
}

void TfrmWaveLevel::ReadMuteButtons() {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* button = dynamic_cast<forms::TSpeedButton*>(Components(i));
    if (button == nullptr) continue;
    const int channel = button->Tag();
    // The card fills the pair's words at the even channel's offset: channel 3 asks at byte 4 and
    // then reads its own word at byte 6.
    SendToChannel(channel, card::WODM_GET_OUTPUT_MUTE, muteTable_.Address(2 * static_cast<win::DWORD>(channel & ~1)));
    button->SetDown(muteTable_.Word(2 * static_cast<std::size_t>(channel)) != 0);
  }
}

void TfrmWaveLevel::btnMuteOut1Click(forms::TObject* sender) {
  auto* button = dynamic_cast<forms::TSpeedButton*>(sender);
  if (button == nullptr) return;
  const int channel = button->Tag();
  muteTable_.SetWord(2 * static_cast<std::size_t>(channel), button->Down() ? kMuted : 0);
  // The partner channel's word is whatever the table held from the last read or click; the left
  // word goes in the low half.
  const std::uint32_t left = muteTable_.Word(2 * static_cast<std::size_t>(channel & ~1));
  const std::uint32_t right = muteTable_.Word(2 * static_cast<std::size_t>(channel | 1));
  SendToChannel(channel, card::WODM_SET_OUTPUT_MUTE, left | (right << 16));
}

TSection TfrmWaveLevel::MeterSection() const { return {pnMeters, pnMeter12->Height(), {pnSliders, pnNumbers}}; }
TSection TfrmWaveLevel::FaderSection() const { return {pnSliders, pnSlider12->Height(), {pnNumbers}}; }

void TfrmWaveLevel::chkPeakMeterClick(forms::TObject*) {
  UpdateSystemMenuItem(chkPeakMeter);
  // Metering starts after the meters are shown and stops before they are hidden.
  if (chkPeakMeter->Checked()) {
    ShowSection(MeterSection(), true);
    StartMetering();
  } else {
    StopMetering();
    ShowSection(MeterSection(), false);
  }
}

void TfrmWaveLevel::chkFaderClick(forms::TObject*) {
  UpdateSystemMenuItem(chkFader);
  ShowSection(FaderSection(), chkFader->Checked());
}

}  // namespace mixer
