/*
 * Paint draws the chosen outline inside the control's bounds with copies of the control's own pen
 * and brush. Changing either of them, or the shape type, invalidates the control so the next Paint
 * redraws it. Square kinds are centred on the shorter side. Rounded kinds are drawn directly with
 * the painter.
 */
#include "host/forms/shape.h"

#include <QPainter>

#include <algorithm>

namespace forms {

TShape::TShape(TComponent* owner) : TGraphicControl(owner) { Init(); }

TShape::TShape(TComponent* owner, TWindowless windowless) : TGraphicControl(owner, windowless) { Init(); }

void TShape::Init() {
  // With csOpaque cleared, the control no longer claims to cover every pixel of its bounds.
  SetControlStyle(ControlStyle() & ~csOpaque);
  SetBounds(0, 0, 65, 65);
  brush_.OnChange = [this](TObject*) { Invalidate(); };
  pen_.OnChange = [this](TObject*) { Invalidate(); };
}

void TShape::SetShape(TShapeType shape) {
  if (shape == shape_) return;
  shape_ = shape;
  Invalidate();
}

void TShape::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Pen()->Assign(pen_);
  canvas->Brush()->Assign(brush_);
  // The pen's outline lies inside the bounds: half of it on each side of the drawn line.
  int x = pen_.Width() / 2, y = x;
  // For example, a control 65 wide with a 3-pixel pen gets x = 1 and w = 65 - 3 + 1 = 63, so the
  // rectangle passed runs from 1 to 64.
  int w = Width() - pen_.Width() + 1, h = Height() - pen_.Width() + 1;
  // A zero-width pen takes one more pixel off, so x = 0, w = Width() and the rectangle ends at the
  // bounds' edge.
  if (pen_.Width() == 0) {
    --w;
    --h;
  }
  int s = std::min(w, h);
  // For example, w 100 and h 60 give s = 60 and x moves right by 20, so the square sits centred in
  // the longer direction.
  if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = h = s;
  }
  switch (shape_) {
    case stRectangle:
    case stSquare: canvas->Rectangle(x, y, x + w, y + h); break;
    case stRoundRect:
    case stRoundSquare: {
      // With no painter, nothing is drawn. The stroke is at least 1 pixel wide, a clear pen or
      // brush drops the outline or fill, and the corner radius is one eighth of the shorter side.
      QPainter* painter = canvas->Painter();
      if (painter == nullptr) break;
      QPen pen(host::ToQColor(pen_.Color()), std::max(1, pen_.Width()));
      if (pen_.Style() == psClear) pen = Qt::NoPen;
      painter->setPen(pen);
      painter->setBrush(brush_.Style() == bsClear ? QBrush() : QBrush(host::ToQColor(brush_.Color())));
      painter->drawRoundedRect(QRect(x, y, w - 1, h - 1), s / 8.0, s / 8.0);
      break;
    }
    case stEllipse:
    case stCircle: canvas->Ellipse(x, y, x + w, y + h); break;
  }
}

}  // namespace forms
