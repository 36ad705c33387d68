#pragma once
// The arithmetic of the lamp column, apart from the controls that show it: how many lamps fit,
// where each stands, which lamp a level reaches and how the level meter's logarithmic scale maps
// an input level. Divisions of integers truncate toward zero; rounding is RoundHalfEven.
#include "host/forms/graphics.h"

namespace controls::meter {

// Lamps overlap their neighbours by one pixel, so each takes lumiHeight - 1 pixels of the column.
// A lamp height below 2 leaves no room for any lamp (0 instead of a division by zero).
int LampCount(int height, int lumiHeight);
// Top edge of lamp `index` (0 is the bottom one) inside a bar graph of that height.
int LampTop(int height, int lumiHeight, int index);
// The index of the top lamp that `level` lights on a scale of 0 .. levelMax with `lampCount`
// lamps: round(level / levelMax * (lampCount - 1)). A scale of 0 or less reaches lamp 0.
int BarTop(int level, int levelMax, int lampCount);

// The bar graph under a level meter works on 0 .. 511; the meter maps its input onto it with
// 511 * log10(1 + 25 * v / LevelMax) / log10(26), computed as round(log10(v / S + 1) * K).
constexpr int kBarScale = 511;
double LogScaleFactor();                  // K = 511 / log10(26)
double ScaleDivisor(int levelMax);        // S = LevelMax / 25
int LogLevel(int level, double divisor);  // levels of 0 or less are passed on unchanged

// ColorOn of lamp `index` in a column of `count`: counting down from the top, `red` lamps red,
// then `orange` lamps orange, the rest green.
constexpr forms::TColor kLampRed = forms::RGB(255, 0, 0);
constexpr forms::TColor kLampOrange = forms::RGB(255, 128, 0);
constexpr forms::TColor kLampGreen = forms::RGB(0, 255, 0);
forms::TColor LampColor(int index, int count, int red, int orange);

}  // namespace controls::meter
