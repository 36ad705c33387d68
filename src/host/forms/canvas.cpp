// The canvas on QPainter with the original platform's pixel rules: rectangles exclude their right
// and bottom edge, a line excludes its end point, text is placed by its top-left corner.
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

#include "host/forms/graphics.h"

namespace forms {
namespace {

Qt::PenStyle QtPenStyle(TPenStyle s) {
  switch (s) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

Qt::BrushStyle QtBrushStyle(TBrushStyle s) {
  switch (s) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

QRect Inclusive(int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)); }

}  // namespace

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

void TCanvas::BeginPaint(QPainter* painter, const TRect& clip) {
  painter_ = painter;
  clip_ = clip;
}

void TCanvas::EndPaint() { painter_ = nullptr; }

void TCanvas::ApplyPen() {
  QPen pen(host::ToQColor(pen_.Color()));
  pen.setWidth(pen_.Width());
  pen.setStyle(QtPenStyle(pen_.Style()));
  pen.setJoinStyle(Qt::MiterJoin);
  painter_->setPen(pen);
}

void TCanvas::ApplyBrush() { painter_->setBrush(QBrush(host::ToQColor(brush_.Color()), QtBrushStyle(brush_.Style()))); }

void TCanvas::FillRect(const TRect& r) {
  if (painter_ == nullptr || brush_.Style() == bsClear || r.Width() <= 0 || r.Height() <= 0) return;
  painter_->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()),
                     QBrush(host::ToQColor(brush_.Color()), QtBrushStyle(brush_.Style())));
}

void TCanvas::FrameRect(const TRect& r) {
  if (painter_ == nullptr || r.Width() <= 0 || r.Height() <= 0) return;
  painter_->setPen(QPen(host::ToQColor(brush_.Color()), 1));
  painter_->setBrush(Qt::NoBrush);
  painter_->drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (painter_ == nullptr || x2 <= x1 || y2 <= y1) return;
  if (pen_.Style() == psSolid && pen_.Width() <= 1 && brush_.Style() == bsSolid && x2 - x1 >= 2 && y2 - y1 >= 2) {
    // A solid one-pixel outline around a solid fill (a meter's lamp) is the rectangle filled in
    // the pen's colour and its inside in the brush's: the same pixels for a fraction of the work.
    painter_->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), host::ToQColor(pen_.Color()));
    if (x2 - x1 > 2 && y2 - y1 > 2) {
      painter_->fillRect(QRect(x1 + 1, y1 + 1, x2 - x1 - 2, y2 - y1 - 2), host::ToQColor(brush_.Color()));
    }
    return;
  }
  FillRect(Rect(x1, y1, x2, y2));
  if (pen_.Style() == psClear) return;
  ApplyPen();
  painter_->setBrush(Qt::NoBrush);
  int w = std::max(1, pen_.Width());
  // The outline lies inside the rectangle, as the original platform draws a width-1 pen.
  int inset = w / 2;
  painter_->drawRect(QRect(x1 + inset, y1 + inset, x2 - x1 - w, y2 - y1 - w));
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (painter_ == nullptr) return;
  ApplyPen();
  ApplyBrush();
  painter_->drawEllipse(Inclusive(x1, y1, x2, y2));
}

void TCanvas::MoveTo(int x, int y) { penPos_ = {x, y}; }

void TCanvas::LineTo(int x, int y) {
  // A line wholly outside the area being painted leaves it as it is: the painter would clip it
  // away pixel by pixel (a panel's bevel, painted again around a lamp that switched on it).
  const int reach = pen_.Width() / 2;  // a pen of width 1 covers the line's own pixels only
  const bool outside = std::max(penPos_.X, x) + reach < clip_.Left || std::min(penPos_.X, x) - reach >= clip_.Right ||
                       std::max(penPos_.Y, y) + reach < clip_.Top || std::min(penPos_.Y, y) - reach >= clip_.Bottom;
  if (painter_ != nullptr && !outside && pen_.Style() != psClear && !(penPos_.X == x && penPos_.Y == y)) {
    ApplyPen();
    // Leave out the end point: step back one pixel along the line's major axis.
    int dx = x - penPos_.X, dy = y - penPos_.Y;
    int ex = x, ey = y;
    if (std::abs(dx) >= std::abs(dy)) {
      ex -= dx > 0 ? 1 : -1;
      ey = penPos_.Y + (dx == 0 ? 0 : dy * (ex - penPos_.X) / dx);
    } else {
      ey -= dy > 0 ? 1 : -1;
      ex = penPos_.X + dx * (ey - penPos_.Y) / dy;
    }
    painter_->drawLine(penPos_.X, penPos_.Y, ex, ey);
  }
  penPos_ = {x, y};
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  if (painter_ == nullptr || points.empty()) return;
  QPolygon poly;
  for (const TPoint& p : points) poly << QPoint(p.X, p.Y);
  ApplyPen();
  ApplyBrush();
  painter_->drawPolygon(poly);
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  if (points.empty()) return;
  MoveTo(points[0].X, points[0].Y);
  for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  if (painter_ == nullptr) return;
  QFont f = host::ToQFont(font_);
  QFontMetrics fm(f);
  QString s = host::DisplayText(font_, text);
  if (brush_.Style() != bsClear) {
    painter_->fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), host::ToQColor(brush_.Color()));
  }
  painter_->setFont(f);
  painter_->setPen(host::ToQColor(font_.Color()));
  painter_->drawText(x, y + fm.ascent(), s);
  penPos_ = {x + fm.horizontalAdvance(s), y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  if (painter_ == nullptr) return;
  painter_->save();
  QRect clip(r.Left, r.Top, r.Width(), r.Height());
  painter_->setClipRect(clip, Qt::IntersectClip);
  if (brush_.Style() != bsClear) painter_->fillRect(clip, host::ToQColor(brush_.Color()));
  TBrushStyle old = brush_.Style();
  brush_.SetStyle(bsClear);
  TextOut(x, y, text);
  brush_.SetStyle(old);
  painter_->restore();
}

int TCanvas::TextWidth(const std::string& text) const {
  return QFontMetrics(host::ToQFont(font_)).horizontalAdvance(host::DisplayText(font_, text));
}

int TCanvas::TextHeight(const std::string& text) const {
  (void)text;
  return QFontMetrics(host::ToQFont(font_)).height();
}

void TCanvas::Draw(int x, int y, win::HICON icon) {
  if (painter_ == nullptr) return;
  win::host::IconImage(icon).paint(painter_, QRect(x, y, 32, 32));
}

void TCanvas::DrawFocusRect(const TRect& r) {
  if (painter_ == nullptr) return;
  QPen pen(Qt::black, 1, Qt::DotLine);
  painter_->setPen(pen);
  painter_->setBrush(Qt::NoBrush);
  painter_->drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
  TPen* pen = canvas->Pen();
  TColor oldColor = pen->Color();
  int oldWidth = pen->Width();
  pen->SetWidth(1);
  --rect.Bottom;
  --rect.Right;
  for (int i = 0; i < width; ++i) {
    pen->SetColor(topColor);
    canvas->Polyline({{rect.Left, rect.Bottom}, {rect.Left, rect.Top}, {rect.Right, rect.Top}});
    pen->SetColor(bottomColor);
    canvas->Polyline({{rect.Right, rect.Top}, {rect.Right, rect.Bottom}, {rect.Left - 1, rect.Bottom}});
    ++rect.Left;
    ++rect.Top;
    --rect.Right;
    --rect.Bottom;
  }
  ++rect.Bottom;
  ++rect.Right;
  pen->SetColor(oldColor);
  pen->SetWidth(oldWidth);
}

}  // namespace forms
