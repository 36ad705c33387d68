/*
 * Draws a group box as a frame whose top edge runs through the middle of the caption line, with
 * the caption painted over the frame on the box's own colour. It also shrinks the client rect so
 * that aligned children sit below the caption and inside the frame. Both the painting and the
 * client rect take the caption height from the current font's line height.
 */
#include "host/forms/groupbox.h"

#include <QFontMetrics>
#include <QPainter>

namespace forms {
namespace {
int CaptionHeight(const TFont& font) { return QFontMetrics(host::ToQFont(font)).height(); }
}  // namespace

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle(ControlStyle() | csAcceptsControls);
  SetParentColor(true);
  SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& rect) const {
  // The client area starts below a full caption line and then loses the frame width on every side,
  // e.g. a (0,0,185,105) rect with a 16-pixel line and Ctl3D becomes (2,18,183,103).
  rect.Top += CaptionHeight(*Font());
  int inset = Ctl3D() ? 2 : 1;
  rect = Rect(rect.Left + inset, rect.Top + inset, rect.Right - inset, rect.Bottom - inset);
}

void TCustomGroupBox::Paint() {
  TCanvas* canvas = Canvas();
  int h = CaptionHeight(*Font());
  // The frame's top edge sits at the caption's vertical middle, so the caption text straddles it.
  TRect r = Rect(0, h / 2 - 1, Width(), Height());
  if (Ctl3D()) {
    // Etched: a highlight frame one pixel down and right under the shadow frame.
    ++r.Left;
    ++r.Top;
    canvas->Brush()->SetColor(clBtnHighlight);
    canvas->FrameRect(r);
    r = Rect(r.Left - 1, r.Top - 1, r.Right - 1, r.Bottom - 1);
    canvas->Brush()->SetColor(clBtnShadow);
  } else {
    canvas->Brush()->SetColor(clWindowFrame);
  }
  canvas->FrameRect(r);
  // Without a caption, or without a painter to draw text with, only the frame is drawn.
  if (GetText().empty() || canvas->Painter() == nullptr) return;
  QPainter* painter = canvas->Painter();
  QFont font = host::ToQFont(*Font());
  painter->setFont(font);
  QString text = host::DisplayText(*Font(), GetText());
  // The caption is measured from x=8 inside a strip one caption line high; filling that box with
  // the control's colour erases the frame line behind the text.
  QRect bounds = QFontMetrics(font).boundingRect(QRect(8, 0, 10000, h), Qt::TextShowMnemonic | Qt::TextSingleLine, text);
  painter->fillRect(bounds, host::ToQColor(Color()));
  painter->setPen(host::ToQColor(Enabled() ? Font()->Color() : clGrayText));
  painter->drawText(bounds, Qt::TextShowMnemonic | Qt::TextSingleLine, text);
}

}  // namespace forms
