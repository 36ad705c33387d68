#pragma once
// What the mixer window tests look up in a window: a component by name, a fader by number, a mute
// button by channel, the product's system-menu entries. Part of the mixer fixture; the shell's
// tests use it on the windows the control window opens.
#include <string>
#include <vector>

#include "controls/slider.h"
#include "host/forms/form.h"
#include "host/forms/speedbutton.h"
#include "host/win/gui/sysmenu.h"

namespace mixer::test {

// A window's component of a name, as the type asked; null when there is none or it is of another type.
template <typename T>
T* Find(const forms::TComponent* window, const std::string& name) {
  return dynamic_cast<T*>(window->FindComponent(name));
}

// A window's fader of a number (1-based across cards), or null.
inline controls::TSlider* Fader(const forms::TComponent* window, int number) {
  for (int i = 0; i < window->ComponentCount(); ++i) {
    auto* fader = dynamic_cast<controls::TSlider*>(window->Components(i));
    if (fader != nullptr && fader->Number() == number) return fader;
  }
  return nullptr;
}

// The analog output window's mute button of a channel (0-based across cards: its Tag), or null.
inline forms::TSpeedButton* MuteButton(const forms::TComponent* window, int channel) {
  for (int i = 0; i < window->ComponentCount(); ++i) {
    auto* button = dynamic_cast<forms::TSpeedButton*>(window->Components(i));
    if (button != nullptr && button->Tag() == channel) return button;
  }
  return nullptr;
}

// The entries of a window's system menu after the standard ones: the text, "*" when checked.
inline std::vector<std::string> MenuExtras(const forms::TCustomForm* window) {
  std::vector<std::string> out;
  for (const auto& e : win::host::SystemMenuEntries(window->Handle())) {
    if (!e.separator && e.id >= 1 && e.id < 0xF000) out.push_back(e.text + (e.checked ? "*" : ""));
  }
  return out;
}

}  // namespace mixer::test
