// Colours, fonts and the canvas's pixel rules.
#include <QFont>
#include <QImage>
#include <QWidget>

#include "forms_fixture.h"

namespace {

using namespace forms;

class GraphicsTest : public zelto::test::FormsTest {};

TEST_F(GraphicsTest, ColoursAndFonts) {
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(192, 192, 192));
  EXPECT_EQ(ColorToRGB(clBtnShadow), RGB(128, 128, 128));
  // A plain RGB value passes through unchanged: 14803425 is 0xE1E1E1, which is 225 in each
  // channel.
  EXPECT_EQ(ColorToRGB(14803425), RGB(225, 225, 225));
  EXPECT_EQ(forms::host::ToQColor(clRed), QColor(255, 0, 0));

  struct Case {
    int size;
    int height;
  } sizes[] = {{8, -11}, {10, -13}, {12, -16}};
  for (const Case& c : sizes) {
    TFont f;
    f.SetSize(c.size);
    EXPECT_EQ(f.Height(), c.height);
    EXPECT_EQ(f.Size(), c.size);
  }
  TFont f;
  f.SetName("MS Sans Serif");
  f.SetHeight(-11);
  QFont q = forms::host::ToQFont(f);
  // The font name is mapped to a substitute family, and a height of -11 becomes a pixel size of
  // 11.
  EXPECT_EQ(q.family(), "Liberation Sans");
  EXPECT_EQ(q.pixelSize(), 11);
}

TEST_F(GraphicsTest, SymbolFontCharactersMapToUnicode) {
  TFont symbol;
  symbol.SetName("Symbol");
  // Symbol-font byte codes map to the listed Unicode characters, while a plain font decodes its
  // text as UTF-8.
  EXPECT_EQ(forms::host::DisplayText(symbol, "\xEB\xFB\xA5"), QString::fromUtf8("\u23A3\u23A6\u221E"));
  EXPECT_EQ(forms::host::DisplayText(symbol, "a"), QString::fromUtf8("\u03B1"));
  TFont plain;
  EXPECT_EQ(forms::host::DisplayText(plain, "Gr\xC3\xBC\xC3\x9F"), QString::fromUtf8("Grüß"));
}

// Draws what the test asks on a white 10 x 10 control.
class Canvas10 : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::function<void(TCanvas*)> draw;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clWhite);
    // The white fill comes first, so any pixel the drawing leaves alone reads as white.
    Canvas()->FillRect(ClientRect());
    if (draw) draw(Canvas());
  }
};

QImage Render(const std::function<void(TCanvas*)>& draw) {
  auto* f = new TForm(nullptr);
  auto* c = new Canvas10(f);
  c->SetBounds(0, 0, 10, 10);
  c->SetParent(f);
  c->draw = draw;
  // grab renders the control into an image before the form is freed; each call builds and frees
  // its own form.
  QImage image = c->Peer()->grab().toImage();
  f->Free();
  return image;
}

TEST_F(GraphicsTest, RectanglesAndLinesLeaveOutTheirRightAndBottomEdge) {
  QImage r = Render([](TCanvas* c) {
    c->Brush()->SetColor(clLime);
    c->Pen()->SetColor(clBlack);
    // The rectangle covers x 2..5 and y 2..4. Its outline is black, and its inside is lime, which
    // equals Qt::green (0, 255, 0).
    c->Rectangle(2, 2, 6, 5);  // 4 x 3 pixels
  });
  EXPECT_EQ(QColor(r.pixel(2, 2)), QColor(Qt::black));
  EXPECT_EQ(QColor(r.pixel(5, 4)), QColor(Qt::black));
  EXPECT_EQ(QColor(r.pixel(6, 4)), QColor(Qt::white));
  EXPECT_EQ(QColor(r.pixel(5, 5)), QColor(Qt::white));
  EXPECT_EQ(QColor(r.pixel(3, 3)), QColor(Qt::green));

  QImage l = Render([](TCanvas* c) {
    c->Pen()->SetColor(clBlack);
    c->MoveTo(1, 1);
    // The line covers x 1..4; its end point at x 5 stays white.
    c->LineTo(5, 1);
  });
  EXPECT_EQ(QColor(l.pixel(1, 1)), QColor(Qt::black));
  EXPECT_EQ(QColor(l.pixel(4, 1)), QColor(Qt::black));
  EXPECT_EQ(QColor(l.pixel(5, 1)), QColor(Qt::white));

  QImage fr = Render([](TCanvas* c) {
    TRect rect = Rect(0, 0, 10, 10);
    Frame3D(c, rect, clWhite, clGray, 1);
    EXPECT_EQ(rect, Rect(1, 1, 9, 9));
  });
  // Frame3D shrinks the rectangle by its width of 1 and paints the right and bottom edges grey,
  // including the top-right corner (9, 0).
  EXPECT_EQ(QColor(fr.pixel(9, 9)), QColor(128, 128, 128));
  EXPECT_EQ(QColor(fr.pixel(9, 0)), QColor(128, 128, 128));
}

}  // namespace
