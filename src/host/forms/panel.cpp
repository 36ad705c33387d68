/*
 * Draws panels as rings from the outside in: an optional window edge, the outer bevel, a band of
 * the panel's own colour, and the inner bevel. It then fills what remains and centres the caption
 * vertically there. FrameInside computes the same total inset without painting, and
 * AdjustClientRect uses it so aligned children sit inside the frame. Setters that change the
 * frame's thickness realign the children as well as repainting, while alignment only repaints.
 */
#include "host/forms/panel.h"

#include <QPainter>

namespace forms {
namespace {

// bvRaised and bvNone share the default raised colours. bvSpace uses the face colour, so it takes
// up its width without a visible edge.
void BevelColors(TBevelCut bevel, TColor face, TColor& top, TColor& bottom) {
  switch (bevel) {
    case bvLowered:
      top = clBtnShadow;
      bottom = clBtnHighlight;
      break;
    case bvSpace:
      top = bottom = face;
      break;
    default:
      top = clBtnHighlight;
      bottom = clBtnShadow;
      break;
  }
}

TRect Shrink(const TRect& r, int by) { return Rect(r.Left + by, r.Top + by, r.Right - by, r.Bottom - by); }

}  // namespace

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle(ControlStyle() | csAcceptsControls);
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
}

void TCustomPanel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TPanelBevel bevel) {
  if (bevel == bevelInner_) return;
  bevelInner_ = bevel;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelOuter(TPanelBevel bevel) {
  if (bevel == bevelOuter_) return;
  bevelOuter_ = bevel;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelWidth(TBevelWidth width) {
  // Widths below 1 are ignored, so a bevel is at least one pixel wide; bvNone is the way to remove
  // one.
  if (width == bevelWidth_ || width < 1) return;
  bevelWidth_ = width;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBorderWidth(int width) {
  // 0 is allowed and removes the band; negative widths are ignored.
  if (width == borderWidth_ || width < 0) return;
  borderWidth_ = width;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBorderStyle(TFormBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  Realign();
  Invalidate();
}

int TCustomPanel::EdgeWidth() const {
  if (borderStyle_ != bsSingle) return 0;
  // The Ctl3D case is 2 because PaintFrame draws two 1-pixel rings there, against one black line
  // otherwise.
  return Ctl3D() ? 2 : 1;
}

TRect TCustomPanel::FrameInside() const {
  // Each bevel that is not bvNone adds bevelWidth_. For example, no edge, a border of 2 and a
  // raised outer plus lowered inner bevel of width 1 give an inset of 4.
  int bevels = (bevelOuter_ != bvNone ? bevelWidth_ : 0) + (bevelInner_ != bvNone ? bevelWidth_ : 0);
  return Shrink(ClientRect(), EdgeWidth() + borderWidth_ + bevels);
}

void TCustomPanel::AdjustClientRect(TRect& rect) const {
  TRect inside = FrameInside();
  // The inset is the same on all sides and is read back as inside.Left, which equals it when the
  // client rect starts at 0.
  int inset = inside.Left;
  rect = Shrink(rect, inset);
}

void TCustomPanel::PaintFrame(TRect& rect) {
  TCanvas* canvas = Canvas();
  TColor top = clBtnShadow, bottom = clBtnHighlight;
  if (borderStyle_ == bsSingle) {
    if (Ctl3D()) {
      // The sunken edge of a window with a border.
      Frame3D(canvas, rect, clBtnShadow, clBtnHighlight, 1);
      Frame3D(canvas, rect, cl3DDkShadow, cl3DLight, 1);
    } else {
      Frame3D(canvas, rect, clWindowFrame, clWindowFrame, 1);
    }
  }
  if (bevelOuter_ != bvNone) {
    BevelColors(bevelOuter_, Color(), top, bottom);
    // Frame3D draws a ring bevelWidth_ pixels wide and shrinks rect, so each later layer lands
    // inside the previous one.
    Frame3D(canvas, rect, top, bottom, bevelWidth_);
  }
  if (borderWidth_ > 0) Frame3D(canvas, rect, Color(), Color(), borderWidth_);
  if (bevelInner_ != bvNone) {
    BevelColors(bevelInner_, Color(), top, bottom);
    Frame3D(canvas, rect, top, bottom, bevelWidth_);
  }
}

void TCustomPanel::Paint() {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  PaintFrame(r);
  canvas->Brush()->SetColor(Color());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(r);
  QPainter* painter = canvas->Painter();
  // Without a painter, or with an empty caption, only the frame and the fill are drawn.
  if (painter == nullptr || GetText().empty()) return;
  int flags = Qt::TextSingleLine | Qt::TextExpandTabs | Qt::AlignVCenter;
  // taLeftJustify maps to left, taRightJustify to right, and anything else is centred.
  flags |= alignment_ == taLeftJustify ? Qt::AlignLeft : alignment_ == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
  painter->setFont(host::ToQFont(*Font()));
  // A disabled panel draws its caption in clGrayText instead of the font colour.
  painter->setPen(host::ToQColor(Enabled() ? Font()->Color() : clGrayText));
  painter->drawText(QRect(r.Left, r.Top, r.Width(), r.Height()), flags, host::DisplayText(*Font(), GetText()));
}

}  // namespace forms
