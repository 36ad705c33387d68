#pragma once
// A small window with one component of every stored kind and a few that are not stored, built
// the way a window's description builds it, and a log of every handler that runs and of a posted
// message when the message loop hands it over.
#include <string>
#include <vector>

#include "controls/bargraph.h"
#include "controls/bilingual.h"
#include "controls/levelmeter.h"
#include "controls/slider.h"
#include "host/forms/forms.h"

namespace zelto::test {

constexpr win::UINT kLoggedMessage = win::WM_USER + 50;

class StateForm : public forms::TForm {
 public:
  // Ownership order: pnChecks, chkPeakMeter, chkLink12, (unnamed check box), Slider1, Meter1,
  // Bar1, edName, pgMain (three pages), Route00000000, Mute00000001, boxSource, lbTitle, rbOne,
  // lstNames. Tag -1: the panel and the three check boxes.
  explicit StateForm(std::vector<std::string>* log);

  forms::TPanel* pnChecks;
  controls::TExtCheckBox* chkPeakMeter;
  forms::TCheckBox* chkLink12;
  forms::TCheckBox* unnamedCheck;
  controls::TSlider* Slider1;
  controls::TLevelMeter* Meter1;
  controls::TBarGraph* Bar1;
  forms::TEdit* edName;
  forms::TPageControl* pgMain;
  controls::TExtSpeedButton* Route00000000;
  forms::TSpeedButton* Mute00000001;
  forms::TComboBox* boxSource;
  forms::TLabel* lbTitle;
  forms::TRadioButton* rbOne;
  forms::TListBox* lstNames;

 protected:
  void WndProc(forms::TMessage& message) override;

 private:
  std::vector<std::string>* log_;
};

}  // namespace zelto::test
