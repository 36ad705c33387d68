#pragma once
// What the digital input and the digital output window share: one S/PDIF meter pair per card,
// side by side, and nothing that changes the card. Each card's column is the first card's cloned
// 95 pixels further right; the window only starts and stops the driver's metering of the card's
// S/PDIF device and polls its peaks. The two windows differ in a few sizes, their card label, the
// vertical scroll bar, the direction of their handles and messages (TDigitalDesign), and the
// output window's hidden extra panel; each stays a class of its own with its own name, caption
// and settings section.
#include <string>
#include <vector>

#include "controls/bilingual.h"
#include "controls/levelmeter.h"
#include "host/forms/label.h"
#include "host/forms/panel.h"
#include "host/forms/scrollbox.h"
#include "mixer/mixer_window.h"

namespace mixer {

// The differences between the two windows' designs and behaviour.
struct TDigitalDesign {
  const char* formName;
  const char* caption;          // also the automatic section of the settings file
  int width;                    // the design width of the window
  int panelWidth;               // of pnChecks and pnGround
  int levelsWidth;              // of grpLevels
  const char* cardLabel;        // lbLabel's caption; the clones add the card's numeral
  int cardLabelLeft;
  int cardLabelWidth;
  bool verticalScrollBar;       // grpLevels shows one when its content is taller (the default)
  const TMixerFamily& family;   // S/PDIF handles, wave-in or wave-out
  TMeterMessages meterMessages; // start, stop and peaks, of the handles' direction
};

// The design height of both windows.
inline constexpr int kDigitalDesignHeight = 295;
// Creation widens a window of several cards to this many pixels per card.
inline constexpr int kDigitalWidthPerCard = 152;

// The widest the window may be: the larger of 95 * cards + 20 and 152.
int DigitalFullWidth(int cards);
// The width that creation gives the window: 152 * cards with several cards, else the design's.
int DigitalCreationWidth(int cards, int designWidth);
// The caption of the card label's clone that is relabelled as the count-th (from 1):
// "<label> II", "<label> III", "<label> IV"; the first card's label keeps its caption.
std::string CardLabelCaption(const std::string& label, int count);

class TDigitalMeterWindow : public TMixerWindow {
 public:
  const char* ClassName() const override { return "TDigitalMeterWindow"; }

  forms::TPanel* pnChecks;
  controls::TExtCheckBox* chkPeakMeter;
  forms::TPanel* pnGround;
  forms::TScrollBox* grpLevels;
  forms::TLabel* lbLabel;
  forms::TPanel* Panel10;
  controls::TLevelMeter* PlayLvMeter1;
  controls::TLevelMeter* PlayLvMeter2;

  const TDigitalDesign& Design() const { return design_; }

  // Creation: handles on every card's S/PDIF device, the clones of further cards, the meter list,
  // the peak block, the ready flag; with several cards the window is 152 pixels wide per card.
  void FormCreate(forms::TObject* sender) override;
  // Shows or hides the meters (pnGround); the window and its height limit follow by pnGround's
  // height, and metering starts or stops with them.
  void chkPeakMeterClick(forms::TObject* sender);

 protected:
  TDigitalMeterWindow(forms::TComponent* owner, const TDigitalDesign& design, int& kindHeightLimit);
  // Builds the shared design onto the form; the window's constructor calls it between its
  // BeginLoading and EndLoading, after whatever it creates before.
  void BuildMeterDesign();

  std::vector<TCardContainer> CardContainers() override;
  forms::TPanel* ChecksPanel() const override { return pnChecks; }
  forms::TWinControl* MainPanel() const override { return pnGround; }
  int FullWidth() const override { return DigitalFullWidth(card::CardCount); }
  const TMeterMessages* MeterMessages() const override { return &design_.meterMessages; }
  bool MeterSectionVisible() const override { return pnGround->Visible(); }

 private:
  void CloneCardColumn(forms::TCustomForm* window, forms::TControl*& clone);

  const TDigitalDesign& design_;
  int relabelled_ = 0;  // the card labels relabelled so far, across all clone passes
};

}  // namespace mixer
