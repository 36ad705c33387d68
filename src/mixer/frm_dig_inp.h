#pragma once
// The digital input window: the peak level of every card's S/PDIF input, one meter pair per card.
// It changes nothing on the card; it starts and stops the input metering and polls the peaks.
#include "mixer/digital_meter_window.h"

namespace mixer {

class TfrmDigInp : public TDigitalMeterWindow {
 public:
  explicit TfrmDigInp(forms::TComponent* owner);
  const char* ClassName() const override { return "TfrmDigInp"; }

 private:
  static inline int kindHeightLimit_ = 0;
};

}  // namespace mixer
