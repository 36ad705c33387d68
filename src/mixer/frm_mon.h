#pragma once
// The input monitor window "Analog Input Monitors": for every analog input pair of every card, the
// monitor level of each input, when the pair is heard on the outputs ("On", "OnPunch", "OnRec")
// and whether the pair's playback is muted ("Mute Play"). The card is the master of all values:
// the window reads them whenever it is shown and sends every change at once. The pairs' state
// records are the model it shares with the analog input window (input_pairs.h); it reads the card
// again whenever that window changed a pair's sources.
#include <memory>

#include "host/forms/scrollbox.h"
#include "host/forms/speedbutton.h"
#include "mixer/mixer_window.h"
#include "mixer/monitor_modes.h"
#include "mixer/input_pairs.h"

namespace mixer {

class TfrmMon : public TMixerWindow {
 public:
  TfrmMon(forms::TComponent* owner, std::shared_ptr<TInputPairs> pairs);
  const char* ClassName() const override { return "TfrmMon"; }

  // The design's components that code refers to; the full design is the table in the source.
  forms::TPanel* pnChecks = nullptr;
  forms::TCheckBox* chkFaders = nullptr;
  forms::TPanel* pnGround = nullptr;
  forms::TScrollBox* grpSliders = nullptr;

  void chkFadersClick(forms::TObject* sender);
  // Every "On", "OnPunch" and "OnRec" button.
  void MonModeClick(forms::TObject* sender);
  // Every "Mute Play" button.
  void MuteWaveOutClick(forms::TObject* sender);

  // Sets every button from the card, reading each pair's record and punch flags once. Setting a
  // button runs no handler. Also run, with ReadFaders, when the analog input window changed a
  // pair's sources.
  void ReadButtons();

  const TSharedBlock& PunchBlock() const { return punchBlock_; }
  const TSharedBlock& RecordBlock() const { return recordBlock_; }

 protected:
  std::vector<TCardContainer> CardContainers() override;
  forms::TPanel* ChecksPanel() const override { return pnChecks; }
  forms::TWinControl* MainPanel() const override { return pnGround; }
  int FullWidth() const override;
  const TFaderMessages* FaderMessages() const override;
  void AllocateBlocks() override;
  void ReadFromCard() override;
  void DoDestroy() override;

 private:
  void BuildDesign();
  void RenameMonitorClone(forms::TCustomForm* window, forms::TControl*& clone);
  // The record of pair p from the card, through the record block.
  TPairState ReadPairState(int pair);
  // Writes a record of pair p to the card and into the shared model of the pairs.
  void WritePairState(int pair, const TPairState& record);
  // Both punch flags of pair p, through the punch block.
  void WritePunchFlags(int pair, std::uint16_t flag);
  // The mode button of the same pair that shows pressed, or null.
  forms::TSpeedButton* PressedModeButton(const forms::TSpeedButton* button) const;

  static inline int kindHeightLimit_ = 0;
  std::shared_ptr<TInputPairs> pairs_;
  TPairListening sourceChanges_;
  TSharedBlock punchBlock_;
  TSharedBlock recordBlock_;
};

}  // namespace mixer
