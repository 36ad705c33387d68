#pragma once
// Colours, fonts, brushes, pens and the canvas that painted controls draw on. A canvas draws only
// while its control is being painted (inside Paint, called from the Qt peer's paint event); the
// text measures work at any time.
#include <string>
#include <vector>

#include "host/forms/object.h"
#include "host/win/gui/icons.h"

class QColor;
class QFont;
class QPainter;
class QString;

namespace forms {

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};
// Right and Bottom lie just outside the rectangle, as on the original platform.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};
inline TPoint Point(int x, int y) { return {x, y}; }
inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

// 0x00BBGGRR; a value with the top bit set names a system colour (clBtnFace, ...).
using TColor = std::int32_t;
constexpr TColor RGB(int r, int g, int b) { return r | (g << 8) | (b << 16); }
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor SystemColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<unsigned>(index)); }
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
// The plain RGB value of a colour; system colours as the Windows 95 standard scheme has them.
TColor ColorToRGB(TColor color);

using TFontStyles = unsigned;
constexpr TFontStyles fsBold = 0x1;
constexpr TFontStyles fsItalic = 0x2;
constexpr TFontStyles fsUnderline = 0x4;
constexpr TFontStyles fsStrikeOut = 0x8;

// A font as the original platform describes it. Height is in pixels (negative: the character
// height, positive: the cell height; both are drawn as that pixel size); Size is in points at
// 96 pixels per inch, so Size 8 is Height -11.
class TFont : public TObject {
 public:
  TFont();
  const char* ClassName() const override { return "TFont"; }

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  int Height() const { return height_; }
  void SetHeight(int height);
  int Size() const;
  void SetSize(int points);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  void Assign(const TFont& other);
  bool operator==(const TFont& other) const;

  TNotifyEvent OnChange;  // after every change

 private:
  void Changed();
  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  TFontStyles style_ = 0;
  TColor color_ = clWindowText;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
class TBrush : public TObject {
 public:
  const char* ClassName() const override { return "TBrush"; }
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style);
  void Assign(const TBrush& other);
  TNotifyEvent OnChange;

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
class TPen : public TObject {
 public:
  const char* ClassName() const override { return "TPen"; }
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  int Width() const { return width_; }
  void SetWidth(int width);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style);
  void Assign(const TPen& other);
  TNotifyEvent OnChange;

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
};

class TCanvas : public TObject {
 public:
  TCanvas();
  ~TCanvas() override;
  const char* ClassName() const override { return "TCanvas"; }

  TBrush* Brush() { return &brush_; }
  TPen* Pen() { return &pen_; }
  TFont* Font() { return &font_; }
  TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint p) { penPos_ = p; }
  // The part being repainted (the whole control outside painting).
  TRect ClipRect() const { return clip_; }

  void FillRect(const TRect& r);                  // brush only
  void FrameRect(const TRect& r);                 // one-pixel frame in the brush colour
  void Rectangle(int x1, int y1, int x2, int y2);  // brush inside, pen outline
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void Ellipse(int x1, int y1, int x2, int y2);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);  // the end point itself stays unpainted
  void Polygon(const std::vector<TPoint>& points);
  void Polyline(const std::vector<TPoint>& points);
  // Text with its top-left corner at (x, y); the background is filled with the brush unless the
  // brush is clear. "Symbol" font characters are drawn as their Unicode counterparts.
  void TextOut(int x, int y, const std::string& text);
  void TextRect(const TRect& r, int x, int y, const std::string& text);  // clipped to r
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;
  void Draw(int x, int y, win::HICON icon);  // the icon at its natural 32 x 32 size
  void DrawFocusRect(const TRect& r);

  // Host side: the peer's paint event attaches its painter for the time of Paint.
  void BeginPaint(QPainter* painter, const TRect& clip);
  void EndPaint();
  QPainter* Painter() const { return painter_; }
  void SetDefaultClip(const TRect& clip) { clip_ = clip; }

 private:
  void ApplyPen();
  void ApplyBrush();
  TBrush brush_;
  TPen pen_;
  TFont font_;
  TPoint penPos_;
  TRect clip_;
  QPainter* painter_ = nullptr;
};

// Draws a 3-D frame of `width` pixels just inside `rect` (top-left lines in `topColor`, bottom-right
// in `bottomColor`) and shrinks `rect` by it, as panels and bevels draw their edges.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);

namespace host {
QColor ToQColor(TColor color);
// The Qt font for a font of the original platform: "MS Sans Serif" and "Arial" map to Liberation
// Sans (condensed to MS Sans Serif's narrower letters for that face), the pixel size is kept.
QFont ToQFont(const TFont& font);
// The text to draw: UTF-8, except in the "Symbol" font, whose single-byte characters map to their
// Unicode counterparts (0xA5 infinity, 0xEB and 0xFB bracket ends, Greek letters, ...).
QString DisplayText(const TFont& font, const std::string& text);
}  // namespace host

}  // namespace forms
