#pragma once
// What the mixer windows take from the program start, which lies above them: the shared mixer
// icon and the about box that their " Info..." entry shows. The shell sets both when it starts.
#include <functional>

#include "host/forms/form.h"
#include "host/win/gui/icons.h"

namespace mixer {

// The notification icon's handle ("MIXERICON"), loaded once by the program start and used as the
// window icon of every mixer window; 0 until then (a window then shows no icon of its own).
extern win::HICON MixerIcon;

// Answers the about box, or null when there is none; set by the program start. The info entry of
// every mixer window's system menu stands for that box, and choosing it shows it modally.
extern std::function<forms::TCustomForm*()> InfoBox;

}  // namespace mixer
