// The level meter as assistive technology sees it: a level indicator whose value is the level the
// lamps show, in dB of the meter's full scale.
#include <algorithm>
#include <cmath>

#include "controls/accessible_controls.h"
#include "controls/db_text.h"
#include "controls/levelmeter.h"

namespace controls {

double LampDb(int index, int count) {
  if (index <= 0 || count < 2) return -INFINITY;
  const double fraction = std::min(1.0, static_cast<double>(index) / (count - 1));
  return 20 * std::log10((std::pow(26.0, fraction) - 1) / 25);
}

void DescribeMeter(TLevelMeter* meter) {
  forms::host::SetAccessibleDescriber(meter, [meter](forms::TAccessibleInfo& info) {
    info.role = forms::TAccessibleRole::LevelIndicator;
    info.leaf = true;
    const int count = meter->LampCount();
    auto lit = [meter, count](int index) { return index >= 0 && index < count && meter->Lamp(index)->On(); };
    // The bar's top is the highest lit lamp, unless that is the held peak standing apart from the
    // bar (dark lamps between them): then the bar ends at the next lit lamp below.
    int bar = count - 1;
    while (bar > 0 && !lit(bar)) --bar;
    int peak = 0;
    if (bar > 0 && bar == meter->PeakIndex() && !lit(bar - 1)) {
      peak = bar;
      --bar;
      while (bar > 0 && !lit(bar)) --bar;
    }
    forms::TAccessibleValue value;
    value.minimum = kMeterFloorDb;
    value.maximum = 0;
    value.current = bar > 0 ? std::max(LampDb(bar, count), kMeterFloorDb) : kMeterFloorDb;
    if (bar > 0) {
      value.text = DbText(LampDb(bar, count), 0);
    } else if (lit(0)) {
      value.text = "< " + DbText(LampDb(1, count), 0);  // lamp 0 stands for any level below lamp 1's
    } else {
      value.text = DbText(-INFINITY, 0);
    }
    if (peak > 0) value.text += ", peak " + DbText(LampDb(peak, count), 0);
    info.value = value;
  });
}

}  // namespace controls
