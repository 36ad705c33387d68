#pragma once
// The control kit as assistive technology sees it: a fader is a slider whose value text is read
// on its window's scale, a level meter a level indicator whose value is the level its lamps show
// in dB. The controls describe themselves from their constructors; a window gives its faders their
// scale.
#include "controls/fader_scale.h"
#include "host/forms/accessibility.h"

namespace controls {

class TSlider;
class TLevelMeter;

// The fader as a slider over Min..Max, its text on `scale` (null: the bare position), one pixel of
// knob travel as its step. A value set by assistive technology goes to the nearest position, held
// to Min..Max as a drag past an end is, through the same Position assignment and OnChange as a
// drag. `scale` is not owned and must outlive the fader.
void DescribeFader(TSlider* fader, const TFaderScale* scale);
// The meter as a level indicator: the level of the bar's top lit lamp in dB of the full scale
// (minimum −60 dB, maximum 0 dB), its text with the held peak when one shows above the bar; its
// lamps are parts of it.
void DescribeMeter(TLevelMeter* meter);
// The level, in dB of the full input scale, that maps exactly onto lamp `index` of a column of
// `count` lamps: 20 * log10((26^(index / (count - 1)) - 1) / 25); lamp 0 stands for silence.
double LampDb(int index, int count);
inline constexpr double kMeterFloorDb = -60;

}  // namespace controls
