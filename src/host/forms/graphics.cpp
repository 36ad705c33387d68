// Colours, fonts, brushes and pens, and their mapping onto Qt.
#include "host/forms/graphics.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "host/win/names.h"

namespace forms {
namespace {

// The Windows 95 standard colour scheme, by system colour index.
constexpr TColor kSystemColors[] = {
    RGB(192, 192, 192),  // scroll bar
    RGB(0, 128, 128),    // desktop
    RGB(0, 0, 128),      // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(192, 192, 192),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(192, 192, 192),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(0, 0, 0),        // 3-D dark shadow
    RGB(192, 192, 192),  // 3-D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
};

using win::host::EqualNoCase;

// The "Symbol" font's single-byte characters that have their own Unicode character.
char32_t SymbolToUnicode(unsigned char c) {
  static const char32_t greekUpper[26] = {0x391, 0x392, 0x3A7, 0x394, 0x395, 0x3A6, 0x393, 0x397, 0x399,
                                          0x3D1, 0x39A, 0x39B, 0x39C, 0x39D, 0x39F, 0x3A0, 0x398, 0x3A1,
                                          0x3A3, 0x3A4, 0x3A5, 0x3C2, 0x3A9, 0x39E, 0x3A8, 0x396};
  static const char32_t greekLower[26] = {0x3B1, 0x3B2, 0x3C7, 0x3B4, 0x3B5, 0x3C6, 0x3B3, 0x3B7, 0x3B9,
                                          0x3D5, 0x3BA, 0x3BB, 0x3BC, 0x3BD, 0x3BF, 0x3C0, 0x3B8, 0x3C1,
                                          0x3C3, 0x3C4, 0x3C5, 0x3D6, 0x3C9, 0x3BE, 0x3C8, 0x3B6};
  if (c >= 'A' && c <= 'Z') return greekUpper[c - 'A'];
  if (c >= 'a' && c <= 'z') return greekLower[c - 'a'];
  switch (c) {
    case 0xA5: return 0x221E;  // infinity
    case 0xAC: return 0x2190;
    case 0xAD: return 0x2191;
    case 0xAE: return 0x2192;
    case 0xAF: return 0x2193;
    case 0xB0: return 0x00B0;
    case 0xB1: return 0x00B1;
    case 0xB4: return 0x00D7;
    case 0xB8: return 0x00F7;
    case 0xB9: return 0x2260;
    case 0xA3: return 0x2264;
    case 0xB3: return 0x2265;
    case 0xE6: return 0x239B;  // bracket pieces: parentheses, then square brackets
    case 0xE7: return 0x239C;
    case 0xE8: return 0x239D;
    case 0xE9: return 0x23A1;
    case 0xEA: return 0x23A2;
    case 0xEB: return 0x23A3;
    case 0xF6: return 0x239E;
    case 0xF7: return 0x239F;
    case 0xF8: return 0x23A0;
    case 0xF9: return 0x23A4;
    case 0xFA: return 0x23A5;
    case 0xFB: return 0x23A6;
    default: return c;
  }
}

}  // namespace

TColor ColorToRGB(TColor color) {
  if (color < 0) {
    int index = color & 0xFF;
    if (index < static_cast<int>(std::size(kSystemColors))) return kSystemColors[index];
    return clBlack;
  }
  return color & 0xFFFFFF;
}

TFont::TFont() = default;

void TFont::SetName(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  Changed();
}

void TFont::SetHeight(int height) {
  if (height == height_) return;
  height_ = height;
  Changed();
}

// Points at 96 pixels per inch: Height = -round(Size * 96 / 72), and back.
int TFont::Size() const { return static_cast<int>(std::lround(-height_ * 72.0 / 96.0)); }
void TFont::SetSize(int points) { SetHeight(-static_cast<int>(std::lround(points * 96.0 / 72.0))); }

void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TFont::Assign(const TFont& other) {
  if (*this == other) return;
  name_ = other.name_;
  height_ = other.height_;
  style_ = other.style_;
  color_ = other.color_;
  Changed();
}

bool TFont::operator==(const TFont& o) const {
  return name_ == o.name_ && height_ == o.height_ && style_ == o.style_ && color_ == o.color_;
}

void TFont::Changed() {
  if (OnChange) OnChange(this);
}

void TBrush::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  if (OnChange) OnChange(this);
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style == style_) return;
  style_ = style;
  if (OnChange) OnChange(this);
}

void TBrush::Assign(const TBrush& other) {
  if (color_ == other.color_ && style_ == other.style_) return;
  color_ = other.color_;
  style_ = other.style_;
  if (OnChange) OnChange(this);
}

void TPen::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  if (OnChange) OnChange(this);
}

void TPen::SetWidth(int width) {
  if (width == width_) return;
  width_ = width;
  if (OnChange) OnChange(this);
}

void TPen::SetStyle(TPenStyle style) {
  if (style == style_) return;
  style_ = style;
  if (OnChange) OnChange(this);
}

void TPen::Assign(const TPen& other) {
  if (color_ == other.color_ && width_ == other.width_ && style_ == other.style_) return;
  color_ = other.color_;
  width_ = other.width_;
  style_ = other.style_;
  if (OnChange) OnChange(this);
}

namespace host {

QColor ToQColor(TColor color) {
  TColor rgb = ColorToRGB(color);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

namespace {

constexpr int kMsSansSerifStretch = 94;  // percent

QFont MakeQFont(const TFont& font);

// The fonts made last, by name, height and style: a window asks for its two or three fonts on every
// control it builds and every label it paints, and making a QFont anew costs more than finding it.
class TFontCache {
 public:
  QFont Find(const TFont& font) {
    for (const Entry& entry : entries_) {
      if (entry.height == font.Height() && entry.style == font.Style() && entry.name == font.Name()) return entry.font;
    }
    Entry entry{font.Name(), font.Height(), font.Style(), MakeQFont(font)};
    if (entries_.size() == kSize) entries_.erase(entries_.begin());  // the oldest goes
    entries_.push_back(entry);
    return entry.font;
  }

 private:
  struct Entry {
    std::string name;
    int height;
    TFontStyles style;
    QFont font;
  };
  static constexpr std::size_t kSize = 8;
  std::vector<Entry> entries_;
};

}  // namespace

// Fonts are made on the user-interface thread only (controls and painting). The cache is never
// destroyed: its fonts would otherwise go after Qt's font engines at the program's end.
QFont ToQFont(const TFont& font) {
  static TFontCache& cache = *new TFontCache;
  return cache.Find(font);
}

namespace {

QFont MakeQFont(const TFont& font) {
  QFont f;
  const std::string& name = font.Name();
  if (EqualNoCase(name, "ms sans serif") || name.empty()) {
    // MS Sans Serif is a bitmap face, narrower than Arial: its letters A-Z a-z average 6 pixels at
    // 8 points (the dialog base unit of every dialog set in it), Liberation Sans's 6.4. Condensed
    // to the same average, texts laid out for it fit their controls as they did.
    f.setFamily("Liberation Sans");
    f.setStretch(kMsSansSerifStretch);
  } else if (EqualNoCase(name, "arial") || EqualNoCase(name, "helvetica") || EqualNoCase(name, "symbol")) {
    // Metric-compatible with Arial; the Symbol font's characters are mapped to Unicode and drawn
    // from the same face (DisplayText).
    f.setFamily("Liberation Sans");
  } else if (EqualNoCase(name, "courier new") || EqualNoCase(name, "courier")) {
    f.setFamily("Liberation Mono");
  } else if (EqualNoCase(name, "times new roman")) {
    f.setFamily("Liberation Serif");
  } else {
    f.setFamily(QString::fromStdString(name));
  }
  f.setPixelSize(std::max(1, std::abs(font.Height())));
  f.setBold((font.Style() & fsBold) != 0);
  f.setItalic((font.Style() & fsItalic) != 0);
  f.setUnderline((font.Style() & fsUnderline) != 0);
  f.setStrikeOut((font.Style() & fsStrikeOut) != 0);
  return f;
}

}  // namespace

QString DisplayText(const TFont& font, const std::string& text) {
  if (!EqualNoCase(font.Name(), "symbol")) return QString::fromStdString(text);
  QString out;
  for (unsigned char c : text) {
    char32_t u = SymbolToUnicode(c);
    out += QString::fromUcs4(&u, 1);
  }
  return out;
}

}  // namespace host
}  // namespace forms
