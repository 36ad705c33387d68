#pragma once
// The decibel scales the mixer windows print beside their faders, as fader positions: each mark
// at the position whose knob centre stands level with the middle of the mark's label (faders 112
// pixels high, move restriction 6, so 100 pixels of travel; labels 11 pixels high). The windows'
// tests hold the printed labels to these positions.
#include "controls/fader_scale.h"

namespace mixer {

// Analog outputs, 0 .. 511: "0" at the top, "-5", "-10", "-20", "-30", "∞" at the bottom.
const controls::TFaderScale& OutputLevelScale();
// Analog inputs, 0 .. 32767: "22.5" at the top, "15", "10", "5", "0" at the bottom.
const controls::TFaderScale& InputGainScale();
// Input monitors, 0 .. 32767: "+12" at the top, "0", "-10", "-20", "-35" near the bottom.
const controls::TFaderScale& MonitorLevelScale();

}  // namespace mixer
