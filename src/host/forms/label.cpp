#include "host/forms/label.h"

#include <QFontMetrics>
#include <QPainter>

#include <map>
#include <tuple>

namespace forms {
namespace {

// A caption's extent: its bounding box and the font's line height.
struct TTextExtent {
  QRect bounds;
  int lineHeight = 0;
};

// Measuring a text through Qt's font engine costs more than the rest of building a label, and a
// label is measured again whenever its caption, font or layout flags change while it is set up;
// the windows' labels repeat the same few texts card after card. An extent depends only on the
// font, the text, the flags and the width a wrapped text is broken to, so it is measured once.
class TExtentCache {
 public:
  TTextExtent Measure(const TFont& font, const std::string& text, int flags, int wrapWidth) {
    Key key{font.Name(), font.Height(), static_cast<int>(font.Style()), flags, wrapWidth, text};
    auto found = extents_.find(key);
    if (found != extents_.end()) return found->second;
    if (extents_.size() >= kMaxEntries) extents_.clear();  // texts made at run time stay bounded
    QFontMetrics metrics(host::ToQFont(font));
    const QString shown = host::DisplayText(font, text);
    const QRect room = wrapWidth > 0 ? QRect(0, 0, wrapWidth, 100000) : QRect(0, 0, 100000, 100000);
    TTextExtent extent{metrics.boundingRect(room, flags, shown), metrics.height()};
    extents_.emplace(std::move(key), extent);
    return extent;
  }

 private:
  // Font name, height and style, text flags, wrap width (0: not wrapped), text.
  using Key = std::tuple<std::string, int, int, int, int, std::string>;
  static constexpr std::size_t kMaxEntries = 4096;
  std::map<Key, TTextExtent> extents_;
};

TExtentCache& Extents() {
  static TExtentCache cache;
  return cache;
}

}  // namespace

// Without a window of its own, as on the original platform: a window of four cards holds hundreds
// of labels, and a widget each would cost its making, showing, hiding and freeing.
TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner, TWindowless{}) {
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
  // An empty caption measures as one blank, so the label keeps the height of a line.
  std::string text = GetText();
  if (text.empty() || (showAccelChar_ && text == "&")) text += ' ';
  const TTextExtent extent = Extents().Measure(*Font(), text, TextFlags(), wordWrap_ ? std::max(1, Width()) : 0);
  int width = wordWrap_ ? Width() : extent.bounds.width();
  int left = Left();
  if (alignment_ == taRightJustify) left += Width() - width;
  SetBounds(left, Top(), width, std::max(extent.bounds.height(), extent.lineHeight));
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
