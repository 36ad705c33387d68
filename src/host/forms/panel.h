#pragma once
// Panels: a container with an outer and an inner bevel, a border between them, and a caption
// centred vertically. Classes that draw their own content (level meters, faders) override Paint
// and draw the frame with PaintFrame first. Showing or hiding a panel runs no handler.
#include "host/forms/controltypes.h"
#include "host/forms/form.h"

namespace forms {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
using TPanelBevel = TBevelCut;
using TBevelWidth = int;

class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(TComponent* owner);
  const char* ClassName() const override { return "TCustomPanel"; }

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TPanelBevel BevelInner() const { return bevelInner_; }
  void SetBevelInner(TPanelBevel bevel);
  TPanelBevel BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TPanelBevel bevel);
  TBevelWidth BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(TBevelWidth width);
  // Pixels in the panel's colour between the outer and the inner bevel.
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int width);
  // bsSingle draws a sunken window edge (a black line without Ctl3D) just inside the bounds.
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);

 protected:
  void Paint() override;
  // Draws the border, the bevels and the border width between them, and shrinks `rect` to what
  // lies inside.
  void PaintFrame(TRect& rect);
  // The inside of the frame, without drawing.
  TRect FrameInside() const;
  void AdjustClientRect(TRect& rect) const override;

 private:
  int EdgeWidth() const;
  TAlignment alignment_ = taCenter;
  TPanelBevel bevelInner_ = bvNone;
  TPanelBevel bevelOuter_ = bvRaised;
  TBevelWidth bevelWidth_ = 1;
  int borderWidth_ = 0;
  TFormBorderStyle borderStyle_ = bsNone;
};

class TPanel : public TCustomPanel {
 public:
  using TCustomPanel::TCustomPanel;
  const char* ClassName() const override { return "TPanel"; }
};

}  // namespace forms
