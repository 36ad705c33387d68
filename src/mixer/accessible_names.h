#pragma once
// The names assistive technology gives a mixer window's controls that show no caption of their own
// (faders, meters, link boxes, pair columns) or one that means nothing alone ("M", "Line", "On"):
// the channel or pair as the window numbers it under its faders, and the function, in the words
// the window shows (English: "Analog Outputs", "Peak Meter", "Mute Play"). Faders get their
// window's scale. docs/accessibility.md lists the names.
//
// It reads the window's components only, and tells the windows apart by class name, so that the
// window framework (mixer_window.h), which calls it, stays apart from it.
namespace forms {
class TCustomForm;
}

namespace mixer {

// Names every control of a mixer window, the clones for further cards included; creation calls it
// once the clones are made.
void NameForAssistiveTechnology(forms::TCustomForm* window);

}  // namespace mixer
