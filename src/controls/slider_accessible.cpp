// The fader as assistive technology sees it: a slider over its positions, read on its window's
// scale, set as a drag sets it.
#include <algorithm>
#include <string>

#include "controls/accessible_controls.h"
#include "controls/rounding.h"
#include "controls/slider.h"

namespace controls {

void DescribeFader(TSlider* fader, const TFaderScale* scale) {
  auto describe = [fader, scale](forms::TAccessibleInfo& info) {
    info.role = forms::TAccessibleRole::Slider;
    info.leaf = true;
    forms::TAccessibleValue value;
    value.current = fader->Position();
    value.minimum = fader->Min();
    value.maximum = fader->Max();
    // One pixel of knob travel, the smallest step a hand makes.
    const int travel = fader->Travel();
    value.step = travel > 0 ? std::max(1.0, static_cast<double>(fader->Max() - fader->Min()) / travel) : 1.0;
    value.text = scale != nullptr ? scale->Text(fader->Position()) : std::to_string(fader->Position());
    value.settable = true;
    info.value = value;
  };
  auto set = [fader](double value) {
    const double held = std::clamp(value, static_cast<double>(fader->Min()), static_cast<double>(fader->Max()));
    fader->SetPosition(std::clamp(RoundHalfEven(held), fader->Min(), fader->Max()));
    return true;
  };
  forms::host::SetAccessibleDescriber(fader, describe, set);
}

}  // namespace controls
