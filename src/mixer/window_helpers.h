#pragma once
// The window helpers of the mixer windows: visiting faders, linking a fader pair, and a window's
// named settings through the named-settings dialog.
#include <cstdint>

#include "controls/slider.h"
#include "host/forms/form.h"

namespace mixer {

// Calls procedure(window, fader) for each fader that the window owns, in ownership order.
template <typename Procedure>
void ForEachFader(forms::TCustomForm* window, Procedure&& procedure) {
  for (int i = 0; i < window->ComponentCount(); ++i) {
    if (auto* fader = dynamic_cast<controls::TSlider*>(window->Components(i))) procedure(window, fader);
  }
}

// Calls procedure(fader, value, sibling) for each fader among the controls of the fader's parent,
// in the parent's control order, the fader itself included.
template <typename Procedure>
void ForEachSiblingFader(controls::TSlider* fader, std::uint32_t& value, Procedure&& procedure) {
  forms::TWinControl* parent = fader->Parent();
  if (parent == nullptr) return;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    if (auto* sibling = dynamic_cast<controls::TSlider*>(parent->Controls(i))) procedure(fader, value, sibling);
  }
}

// Gives every fader beside `fader` (in its parent) the fader's position. With a null fader, the
// first fader among the container's controls is taken. Each position set runs that fader's
// OnChange.
void LinkFaders(controls::TSlider* fader, forms::TWinControl* container);

// Named settings of one window: the dialog asks for a name (described as
// Alle Einstellungen für "<caption>" laden aus ... / speichern unter ...); with a name, the
// window's named section (a blank and the name) is loaded or saved, tag mask 0, no geometry.
// A load sets faders and buttons, whose handlers send the loaded values to the card.
void LoadNamedSettings(forms::TCustomForm* window);
void SaveNamedSettings(forms::TCustomForm* window);

}  // namespace mixer
