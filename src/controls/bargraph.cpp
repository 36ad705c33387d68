/*
 * Builds and lights the lamp column of TBarGraph. Construction, loading and a resize that no
 * longer fits the lamp count all go through FitLamps, which keeps the existing lamps, frees the
 * surplus from the top and appends new ones. SetLevel maps a level to a top lamp through
 * meter::BarTop and only ever lights lamps upward from the lit index.
 */
#include "controls/bargraph.h"

#include <algorithm>

#include "controls/meter_scale.h"
#include "host/forms/describe.h"

namespace controls {

using namespace forms;

TBarGraph::TBarGraph(TComponent* owner) : TPanel(owner) {
  SetBevelOuter(bvLowered);
  SetBounds(Left(), Top(), 18, 164);
  // The column is built while constructed_ is still false, so any Resize raised by the
  // construction steps leaves the lamps alone.
  FitLamps();
  constructed_ = true;
}

void TBarGraph::SetLevel(int level) {
  // A level above LevelMax is dropped whole: level_ keeps its old value.
  if (level > levelMax_) return;
  level_ = level;
  const int top = meter::BarTop(level, levelMax_, LampCount());
  // The bar never falls through a Level assignment.
  if (top <= litIndex_) return;
  for (int i = litIndex_; i <= top; ++i) SwitchLamp(i, true);
  litIndex_ = top;
}

void TBarGraph::SetLumiHeight(int height) {
  lumiHeight_ = height;
  FitLamps();
}

void TBarGraph::SetOn(bool on) {
  SetLevel(on ? LevelMax() : 0);
  on_ = on;
}

void TBarGraph::SwitchLamp(int index, bool on) {
  if (index >= 0 && index < LampCount()) lamps_[static_cast<size_t>(index)]->SetOn(on);
}

void TBarGraph::FitLamps() {
  const int count = std::max(0, meter::LampCount(Height(), lumiHeight_));
  while (LampCount() > count) {
    TLumi* surplus = lamps_.back();
    lamps_.pop_back();
    surplus->Free();
  }
  for (int i = 0; i < LampCount(); ++i) {
    PlaceLamp(i);
    Lamp(i)->Renew(lumiColor_);
  }
  lamps_.reserve(static_cast<size_t>(count));
  // New lamps join the end of the control list, so the lamp index stays the control index.
  while (LampCount() < count) {
    auto* lamp = new TLumi(this);
    lamps_.push_back(lamp);
    PlaceLamp(LampCount() - 1);
    lamp->SetColorOn(lumiColor_);
    lamp->SetParent(this);
  }
}

void TBarGraph::PlaceLamp(int index) {
  Lamp(index)->SetBounds(1, meter::LampTop(Height(), lumiHeight_, index), Width() - 3, lumiHeight_);
}

void TBarGraph::Loaded() {
  TPanel::Loaded();
  FitLamps();
}

void TBarGraph::Resize() {
  TPanel::Resize();
  // Until construction and loading are over, the lamps are built by them.
  if (!constructed_ || Loading()) return;
  const int count = LampCount();
  const int step = lumiHeight_ - 1;
  // Neighbouring lamps overlap by one pixel, so each lamp adds lumiHeight - 1. For example, 10
  // lamps of 6 pixels keep their count for heights 52 to 56; 57 or 51 rebuilds the column.
  if (Height() >= (count + 1) * step + 2 || Height() < count * step + 2) {
    FitLamps();
    // Applies the stored On again after the rebuild, so the new lamps light up to LevelMax when On
    // is true.
    SetOn(on_);
  } else {
    for (int i = 0; i < count; ++i) Lamp(i)->SetTop(meter::LampTop(Height(), lumiHeight_, i));
  }
  // The width follows the panel on both paths.
  for (TLumi* lamp : lamps_) lamp->SetWidth(Width() - 3);
}

void TBarGraph::DescribeState(host::StateWriter& out) const {
  TPanel::DescribeState(out);
  out.Int("level", Level());
  std::vector<std::int64_t> lit;
  for (int i = 0; i < LampCount(); ++i) {
    if (Lamp(i)->On()) lit.push_back(i);
  }
  out.Ints("litLamps", lit);
}

}  // namespace controls
