#pragma once
// The analog output window "Analog Outputs": the playback level and muting of every analog output
// channel of every card, and the peak level of every output pair. The card is the master of levels
// and mute states: the window reads them whenever it is shown and sends every change at once.
#include <cstdint>

#include "controls/bilingual.h"
#include "host/forms/scrollbox.h"
#include "host/forms/speedbutton.h"
#include "mixer/mixer_window.h"

namespace mixer {

// The level scale: a fader position p (0..511) is the level round(k * log10(p + 1)), at most
// 65535, with k = 65535 / log10(511); a level v is the position round(10^(v / k)) - 1.
std::uint16_t OutputLevel(int position);
int OutputLevelPosition(std::uint16_t level);

class TfrmWaveLevel : public TMixerWindow {
 public:
  explicit TfrmWaveLevel(forms::TComponent* owner);
  const char* ClassName() const override { return "TfrmWaveLevel"; }

  forms::TPanel* pnChecks;
  controls::TExtCheckBox* chkPeakMeter;
  controls::TExtCheckBox* chkFader;
  forms::TPanel* grpGround;
  forms::TScrollBox* ScrollBox1;
  forms::TPanel* pnMeters;
  forms::TPanel* pnMeter12;
  forms::TPanel* Panel2;
  forms::TPanel* Panel3;
  forms::TPanel* Panel4;
  forms::TPanel* pnSliders;
  forms::TPanel* pnSlider12;
  forms::TPanel* Panel6;
  forms::TPanel* Panel7;
  forms::TPanel* Panel8;
  forms::TPanel* pnNumbers;

  void chkPeakMeterClick(forms::TObject* sender);
  void chkFaderClick(forms::TObject* sender);
  void btnMuteOut1Click(forms::TObject* sender);

  const TSharedBlock& MuteTable() const { return muteTable_; }

 protected:
  std::vector<TCardContainer> CardContainers() override;
  forms::TPanel* ChecksPanel() const override { return pnChecks; }
  forms::TWinControl* MainPanel() const override { return grpGround; }
  std::vector<forms::TControl*> SectionPanels() const override { return {pnMeters, pnSliders}; }
  int FullWidth() const override;
  const TFaderMessages* FaderMessages() const override;
  const TMeterMessages* MeterMessages() const override;
  void AllocateBlocks() override;
  void ReadFromCard() override;
  bool MeterSectionVisible() const override { return pnMeters->Visible(); }

 private:
  void BuildDesign();
  void ReadMuteButtons();
  void CloneCardControl(forms::TControl*& clone);
  void CloneNumberLabel(forms::TControl*& clone);
  TSection MeterSection() const;
  TSection FaderSection() const;

  static inline int kindHeightLimit_ = 0;
  TSharedBlock muteTable_;  // one 16-bit flag per channel index, 0xFFFF muted
};

}  // namespace mixer
