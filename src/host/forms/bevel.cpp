/*
 * Draws a lowered or raised bevel on the parent's canvas, as a box, an etched frame or a two-pixel
 * line along one edge, or nothing for a spacer. The shape and style setters repaint only when the
 * value changes. Paint picks the two system colours from the style and then draws, by shape,
 * through BevelRect (two polylines) or two adjacent BevelLine calls. The constructor clears the
 * opaque and click styles.
 */
#include "host/forms/bevel.h"

namespace forms {

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
  SetControlStyle(ControlStyle() & ~(csOpaque | csClickEvents | csDoubleClicks));
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape shape) {
  if (shape == shape_) return;
  shape_ = shape;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle style) {
  if (style == style_) return;
  style_ = style;
  Invalidate();
}

// `r` names the corner pixels themselves (the right and bottom lines lie on r.Right and r.Bottom).
void TBevel::BevelRect(const TRect& r, TColor topLeft, TColor bottomRight) {
  TCanvas* canvas = Canvas();
  canvas->Pen()->SetColor(topLeft);
  canvas->Polyline({{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Right, r.Top}});
  canvas->Pen()->SetColor(bottomRight);
  canvas->Polyline({{r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}});
}

void TBevel::BevelLine(TColor color, int x1, int y1, int x2, int y2) {
  TCanvas* canvas = Canvas();
  canvas->Pen()->SetColor(color);
  canvas->MoveTo(x1, y1);
  canvas->LineTo(x2, y2);
}

void TBevel::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetStyle(psSolid);
  // Lowered puts the shadow on top and left and the highlight on bottom and right; raised swaps
  // the two colours.
  TColor c1 = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor c2 = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
  const int w = Width(), h = Height();
  switch (shape_) {
    // With w = h = 50 this is Rect(0, 0, 49, 49), so the lines fall on the last pixel column and
    // row.
    case bsBox: BevelRect(Rect(0, 0, w - 1, h - 1), c1, c2); break;
    case bsFrame:
      // Two boxes one pixel apart give the etched (or embossed) look.
      BevelRect(Rect(1, 1, w - 1, h - 1), c2, c2);
      // This box is drawn second, so wherever it overlaps the offset box its colour wins.
      BevelRect(Rect(0, 0, w - 2, h - 2), c1, c1);
      break;
    case bsTopLine:
      // The canvas's LineTo leaves out the end point, so x2 = w stops at pixel w - 1.
      BevelLine(c1, 0, 0, w, 0);
      BevelLine(c2, 0, 1, w, 1);
      break;
    case bsBottomLine:
      // The line takes the last two rows, h - 2 and h - 1.
      BevelLine(c1, 0, h - 2, w, h - 2);
      BevelLine(c2, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      BevelLine(c1, 0, 0, 0, h);
      BevelLine(c2, 1, 0, 1, h);
      break;
    case bsRightLine:
      BevelLine(c1, w - 2, 0, w - 2, h);
      BevelLine(c2, w - 1, 0, w - 1, h);
      break;
    case bsSpacer: break;
  }
}

}  // namespace forms
