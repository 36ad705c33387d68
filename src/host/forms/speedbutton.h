#pragma once
// Speed buttons: tool buttons drawn on the parent, without a window of their own.
//
// With GroupIndex 0 a button never stays down and a click only runs OnClick. With a group index,
// SetDown(true) releases the other buttons of that group in the same parent and runs no handler;
// SetDown(false) is refused unless AllowAllUp. A click is a left press and a release inside the
// button: it toggles Down by those rules and then runs OnClick; a release outside does nothing.
// Pressed() tells whether the mouse holds the button down at this moment.
#include "host/forms/control.h"

namespace forms {

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
// How many images a glyph strip holds (1 to 4: up, disabled, clicked, down). The library has no
// bitmaps, so the count is kept for the product's copies of a button and nothing is drawn.
using TNumGlyphs = int;

class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* owner);
  const char* ClassName() const override { return "TSpeedButton"; }

  int GroupIndex() const { return groupIndex_; }
  // A down button that joins a group releases the group's other down buttons.
  void SetGroupIndex(int index);
  bool Down() const { return down_; }
  void SetDown(bool down);
  // Shared by the whole group: setting it on one button sets it on the others of its group.
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool allow);
  bool Flat() const { return flat_; }
  void SetFlat(bool flat);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout);
  // Pixels from the edge to the glyph (or caption); -1 centres them.
  int Margin() const { return margin_; }
  void SetMargin(int margin);
  // Pixels between glyph and caption; -1 spreads them evenly.
  int Spacing() const { return spacing_; }
  void SetSpacing(int spacing);
  TNumGlyphs NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(TNumGlyphs count);

  // The left mouse button holds the button, with the pointer inside it.
  bool Pressed() const { return dragging_ && pointerInside_; }
  void Click() override;
  void DescribeState(host::StateWriter& out) const override;
  // "down": a user's click when the value differs.
  bool AutomationSet(const std::string& property, const std::string& value) override;
  // Its accelerator presses and releases it as a mouse click at its centre would.
  bool DialogChar(WORD key) override;

 protected:
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  bool PeerEvent(QEvent* event) override;
  void Paint() override;

 private:
  // Up: raised; Pressed: held by the mouse; Exclusive: down and not held.
  enum class State { Up, Pressed, Exclusive };
  // Tells the group's other buttons in the parent that this one went down (or changed its
  // AllowAllUp): they release and take over AllowAllUp.
  void UpdateExclusive();
  void ButtonPressed(TSpeedButton* sender);
  bool Inside(int x, int y) const;
  void PaintCaption(const TRect& rect, int offset);

  int groupIndex_ = 0;
  bool down_ = false;
  bool allowAllUp_ = false;
  bool flat_ = false;
  bool mouseInControl_ = false;
  bool dragging_ = false;  // a left press began on the button and is not released yet
  bool pointerInside_ = false;
  State state_ = State::Up;
  TButtonLayout layout_ = blGlyphLeft;
  int margin_ = -1;
  int spacing_ = 4;
  TNumGlyphs numGlyphs_ = 1;
};

}  // namespace forms
