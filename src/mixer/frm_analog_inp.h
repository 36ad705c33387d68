#pragma once
// The analog input window "Analog Inputs": the source (Line, Mic, CD) and the input gain of every
// analog input of every card, and its peak level. The card is the master of sources and gains: the
// window reads them whenever it is shown and sends every change at once. The pairs' state records
// are the model it shares with the input monitor window (input_pairs.h), which it tells of every
// source change.
#include <memory>

#include "controls/bilingual.h"
#include "host/forms/scrollbox.h"
#include "mixer/mixer_window.h"
#include "mixer/input_pairs.h"
#include "mixer/route_table.h"

namespace mixer {

class TfrmAnalogInp : public TMixerWindow {
 public:
  TfrmAnalogInp(forms::TComponent* owner, std::shared_ptr<TInputPairs> pairs);
  const char* ClassName() const override { return "TfrmAnalogInp"; }

  // The design's components that code refers to; the full design is the table in the source.
  forms::TPanel* pnChecks = nullptr;
  controls::TExtCheckBox* chkSourceSelect = nullptr;
  controls::TExtCheckBox* chkPeakMeter = nullptr;
  controls::TExtCheckBox* chkGainSlider = nullptr;
  forms::TPanel* grpInput = nullptr;
  forms::TScrollBox* ScrollBox1 = nullptr;
  forms::TPanel* pnSrcSel = nullptr;
  forms::TPanel* pnSrcSel12 = nullptr;
  forms::TPanel* pnMeters = nullptr;
  forms::TPanel* pnMeter12 = nullptr;
  forms::TPanel* pnSliders = nullptr;
  forms::TPanel* pnSlider12 = nullptr;
  forms::TPanel* pnNumbers = nullptr;

  // Creation, then the route table of every card's source buttons.
  void FormCreate(forms::TObject* sender) override;
  void FormShow(forms::TObject* sender) override;
  void chkSourceSelectClick(forms::TObject* sender);
  void chkPeakMeterClick(forms::TObject* sender);
  void chkGainSliderClick(forms::TObject* sender);
  // Every fader's change: the fader pair with the gain scale.
  void Slider3Change(forms::TObject* sender) { SliderChange(sender); }
  // Every source button.
  void RouteButtonClick(forms::TObject* sender);

  const TRouteTable& RouteTable() const { return routeTable_; }
  const TInputPairs& Pairs() const { return *pairs_; }

 protected:
  std::vector<TCardContainer> CardContainers() override;
  forms::TPanel* ChecksPanel() const override { return pnChecks; }
  forms::TWinControl* MainPanel() const override { return grpInput; }
  std::vector<forms::TControl*> SectionPanels() const override { return {pnSrcSel, pnMeters, pnSliders}; }
  int FullWidth() const override;
  const TFaderMessages* FaderMessages() const override;
  const TMeterMessages* MeterMessages() const override;
  void AllocateBlocks() override;
  void ReadFromCard() override;
  bool MeterSectionVisible() const override { return pnMeters->Visible(); }
  void DoDestroy() override;

 private:
  void BuildDesign();
  void RenameSourceClone(forms::TCustomForm* window, forms::TControl*& clone);
  void ReadSources();
  // Shows a pair's record on its source buttons.
  void ShowSources(int pair, const TPairState& record);
  void SetButton(int channel, int kind, bool down) const;

  static inline int kindHeightLimit_ = 0;
  std::shared_ptr<TInputPairs> pairs_;
  TRouteTable routeTable_;
};

}  // namespace mixer
