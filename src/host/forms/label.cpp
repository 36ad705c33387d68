#include "host/forms/label.h"

#include <QFontMetrics>
#include <QPainter>

namespace forms {

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  SetControlStyle(ControlStyle() & ~csOpaque);
  SetParentColor(true);
  SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetAutoSize(bool autoSize) {
  if (autoSize == autoSize_) return;
  autoSize_ = autoSize;
  AdjustBounds();
}

void TCustomLabel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout layout) {
  if (layout == layout_) return;
  layout_ = layout;
  Invalidate();
}

void TCustomLabel::SetTransparent(bool transparent) {
  if (transparent == transparent_) return;
  transparent_ = transparent;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool wordWrap) {
  if (wordWrap == wordWrap_) return;
  wordWrap_ = wordWrap;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool show) {
  if (show == showAccelChar_) return;
  showAccelChar_ = show;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TCustomLabel::TextChanged() {
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::FontChanged() {
  AdjustBounds();
  Invalidate();
}

int TCustomLabel::TextFlags() const {
  int flags = Qt::TextExpandTabs;
  if (showAccelChar_) flags |= Qt::TextShowMnemonic;
  if (wordWrap_) flags |= Qt::TextWordWrap;
  return flags;
}

void TCustomLabel::AdjustBounds() {
  if (!autoSize_ || Loading()) return;
  QFontMetrics metrics(host::ToQFont(*Font()));
  // An empty caption measures as one blank, so the label keeps the height of a line.
  std::string text = GetText();
  if (text.empty() || (showAccelChar_ && text == "&")) text += ' ';
  QString shown = host::DisplayText(*Font(), text);
  QRect r = wordWrap_ ? metrics.boundingRect(QRect(0, 0, std::max(1, Width()), 100000), TextFlags(), shown)
                      : metrics.boundingRect(QRect(0, 0, 100000, 100000), TextFlags(), shown);
  int width = wordWrap_ ? Width() : r.width();
  int left = Left();
  if (alignment_ == taRightJustify) left += Width() - width;
  SetBounds(left, Top(), width, std::max(r.height(), metrics.height()));
}

void TCustomLabel::Paint() {
  TCanvas* canvas = Canvas();
  if (!transparent_) {
    canvas->Brush()->SetColor(Color());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(ClientRect());
  }
  QPainter* painter = canvas->Painter();
  if (painter == nullptr) return;
  painter->setFont(host::ToQFont(*Font()));
  int flags = TextFlags();
  flags |= alignment_ == taCenter ? Qt::AlignHCenter : alignment_ == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
  flags |= layout_ == tlCenter ? Qt::AlignVCenter : layout_ == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
  QString shown = host::DisplayText(*Font(), GetText());
  QRect r(0, 0, Width(), Height());
  if (!Enabled()) {
    // Disabled text is engraved: a highlight one pixel down and right, the shadow on top.
    painter->setPen(host::ToQColor(clBtnHighlight));
    painter->drawText(r.translated(1, 1), flags, shown);
    painter->setPen(host::ToQColor(clBtnShadow));
  } else {
    painter->setPen(host::ToQColor(Font()->Color()));
  }
  painter->drawText(r, flags, shown);
}

}  // namespace forms
