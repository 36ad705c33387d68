#pragma once
// A panel holding a column of lamps (TLumi) that lights them up to a level. Lamp 0 is the bottom
// one; neighbouring lamps overlap by one pixel, so their outlines share a line. The lit index is
// the top of the bar: a Level assignment only raises it (switching on the lamps from the lit
// index up to the new top); what lowers it is a level meter's tick.
#include <vector>

#include "controls/lumi.h"
#include "host/forms/panel.h"

namespace controls {

class TBarGraph : public forms::TPanel {
 public:
  // Lowered outer bevel, 18 x 164, Level 0, LevelMax 65535, lamps 6 pixels high and green; the
  // column is built at once.
  explicit TBarGraph(forms::TComponent* owner);
  const char* ClassName() const override { return "TBarGraph"; }

  virtual int Level() const { return level_; }
  // Ignored above LevelMax; otherwise stored, and the lamps up to round(level / LevelMax * (N-1))
  // are switched on if that lies above the lit index.
  virtual void SetLevel(int level);
  virtual int LevelMax() const { return levelMax_; }
  virtual void SetLevelMax(int levelMax) { levelMax_ = levelMax; }
  int LumiHeight() const { return lumiHeight_; }
  // Builds the column anew with that lamp height.
  void SetLumiHeight(int height);
  // ColorOn of the lamps built from now on.
  forms::TColor LumiColor() const { return lumiColor_; }
  void SetLumiColor(forms::TColor color) { lumiColor_ = color; }
  // The stored property `_On` (see TLumi): true assigns LevelMax to Level, false assigns 0.
  bool On() const { return on_; }
  void SetOn(bool on);

  int LampCount() const { return static_cast<int>(lamps_.size()); }
  TLumi* Lamp(int index) const { return lamps_.at(static_cast<size_t>(index)); }
  int LitIndex() const { return litIndex_; }

  void DescribeState(forms::host::StateWriter& out) const override;

 protected:
  // Builds the column anew for the current height and lamp height: as many lamps as fit, each in
  // its place, coloured, dark. The lit index stays. The lamps the column has are kept from the
  // bottom up and renewed; only lamps beyond them are created and only the surplus (from the top)
  // is freed, since creating and freeing the lamps is what a window's opening spends most on.
  virtual void FitLamps();
  // Switches lamp `index` on or off; an index outside the column (left by a rebuild to fewer
  // lamps) switches nothing.
  void SwitchLamp(int index, bool on);
  // The loaded height and lamp height apply: the column is built anew.
  void Loaded() override;
  // A height that no longer fits the lamp count builds the column anew; otherwise the lamps move.
  void Resize() override;

  int litIndex_ = 0;

 private:
  // Lamp `index` at its place in the column: one pixel in from the left, 3 narrower than the panel.
  void PlaceLamp(int index);

  std::vector<TLumi*> lamps_;  // the bar graph's child controls, in index order
  int level_ = 0;
  int levelMax_ = 65535;
  int lumiHeight_ = 6;
  forms::TColor lumiColor_ = forms::RGB(0, 255, 0);
  bool on_ = false;
  bool constructed_ = false;
};

}  // namespace controls
