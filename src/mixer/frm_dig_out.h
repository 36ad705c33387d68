#pragma once
// The digital output window: the digital input window for every card's S/PDIF output, with
// wave-out handles and messages. It carries one group more, the hidden panel Panel2 with playback
// choices that nothing reads; being named, they are kept in the window's named sections.
#include "controls/bilingual.h"
#include "mixer/digital_meter_window.h"

namespace mixer {

class TfrmDigOut : public TDigitalMeterWindow {
 public:
  explicit TfrmDigOut(forms::TComponent* owner);
  const char* ClassName() const override { return "TfrmDigOut"; }

  forms::TPanel* Panel2;
  controls::TExtLabel* lbPlay;
  controls::TExtCheckBox* chkRateFollows;
  controls::TExtCheckBox* ExtCheckBox2;
  controls::TExtRadioButton* chkOutWave;
  controls::TExtRadioButton* chkOutInput;

 private:
  static inline int kindHeightLimit_ = 0;
};

}  // namespace mixer
