// Containers and painted controls: panels, scroll boxes, labels, bevels.
#include <QScrollBar>

#include <functional>

#include "forms_fixture.h"
#include "native_input.h"

namespace {

using namespace forms;

// Add creates a control owned by the form and parents it to the given container, or to the form
// itself when none is given.
class PanelTest : public zelto::test::FormsTest {
 protected:
  TForm* form = new TForm(nullptr);
  template <typename T>
  T* Add(TWinControl* parent = nullptr) {
    auto* c = new T(form);
    c->SetParent(parent != nullptr ? parent : form);
    return c;
  }
};

TEST_F(PanelTest, ShowingAndHidingAPanelRunsNoHandler) {
  form->SetClientWidth(200);
  form->SetClientHeight(200);
  auto* panel = Add<TPanel>();
  panel->SetAlign(alTop);
  auto* inside = Add<TCheckBox>(panel);
  int handled = 0;
  // The chained assignment gives all four handlers the same counting lambda, so any click or
  // resize on the panel or its child shows up in handled.
  panel->OnClick = panel->OnResize = inside->OnClick = inside->OnResize = [&](TObject*) { ++handled; };
  inside->OnEnter = inside->OnExit = [&](TObject*) { ++handled; };
  form->Show();
  // Hide, Show and SetVisible(false) all run here, and none of them may fire a click, resize,
  // enter or exit handler.
  panel->Hide();
  panel->Show();
  panel->SetVisible(false);
  EXPECT_EQ(handled, 0);
  EXPECT_FALSE(panel->Peer()->isVisible());
}

TEST_F(PanelTest, AlignedChildrenStayInsideTheBevelsAndBorder) {
  struct Case {
    TBevelCut outer, inner;
    // inset is where the alClient child should start from each edge of its 100 x 60 parent.
    int bevelWidth, borderWidth, inset;
  };
  // Each bevel that is not bvNone takes bevelWidth pixels, and the border adds borderWidth. That
  // gives 0; 1; 2 + 2 = 4; and 1 + 3 + 1 = 5, so bvSpace counts as a bevel too.
  for (const Case& c : {Case{bvNone, bvNone, 1, 0, 0}, Case{bvRaised, bvNone, 1, 0, 1}, Case{bvRaised, bvLowered, 2, 0, 4},
                        Case{bvLowered, bvSpace, 1, 3, 5}}) {
    auto* panel = Add<TPanel>();
    panel->SetBounds(0, 0, 100, 60);
    panel->SetBevelOuter(c.outer);
    panel->SetBevelInner(c.inner);
    panel->SetBevelWidth(c.bevelWidth);
    panel->SetBorderWidth(c.borderWidth);
    auto* child = Add<TPanel>(panel);
    child->SetAlign(alClient);
    // The rectangle gives its right and bottom edges. With an inset of 5 the child is (5, 5, 95,
    // 55).
    EXPECT_EQ(child->BoundsRect(), Rect(c.inset, c.inset, 100 - c.inset, 60 - c.inset)) << c.inset;
    // Each case's panel is freed before the next is added at the same place, so only one outer
    // panel is checked at a time.
    panel->Free();
  }
}

TEST_F(PanelTest, ScrollBoxScrollsHorizontallyByItsStepWithinChildrenAndMargin) {
  auto* box = Add<TScrollBox>();
  box->SetBorderStyle(bsNone);
  box->SetBounds(0, 0, 160, 100);
  box->VertScrollBar()->SetVisible(false);
  // An increment of 78 is the same as the spacing between the column lefts 6, 84, 162 and 240, so
  // one arrow click moves exactly one column.
  box->HorzScrollBar()->SetIncrement(78);
  box->HorzScrollBar()->SetMargin(4);
  std::vector<TPanel*> columns;
  for (int x : {6, 84, 162, 240}) {
    auto* col = Add<TPanel>(box);
    col->SetBounds(x, 0, 70, 300);  // taller than the box: no vertical bar all the same
    columns.push_back(col);
  }
  // The range is the right edge of the last column plus the margin: 240 + 70 + 4 = 314.
  EXPECT_EQ(box->HorzScrollBar()->Range(), 314);
  EXPECT_TRUE(box->HorzScrollBar()->IsScrollBarVisible());
  EXPECT_FALSE(box->VertScrollBar()->IsScrollBarVisible());
  // The visible horizontal bar takes 16 pixels off the client height.
  EXPECT_EQ(box->ClientHeight(), 100 - 16);

  auto* bar = box->Peer()->findChild<QScrollBar*>();
  ASSERT_NE(bar, nullptr);
  // The bar's increment is handed on to the Qt scroll bar as its single step.
  EXPECT_EQ(bar->singleStep(), 78);
  // The user clicks the right arrow.
  zelto::test::ClickAt(bar, QPoint(bar->width() - 4, bar->height() / 2));
  EXPECT_EQ(box->HorzScrollBar()->Position(), 78);
  // Scrolling shifts every child left by the position. Its bounds stay in content coordinates
  // minus the offset.
  EXPECT_EQ(columns[0]->Left(), 6 - 78);
  EXPECT_EQ(columns[3]->Left(), 240 - 78);

  box->HorzScrollBar()->SetPosition(1000);  // no farther than the children and margin allow
  // The position is clamped to range minus client width: 314 - 160 = 154. The last column's left
  // becomes 240 - 154 = 86, and 86 + 70 + 4 = 160.
  EXPECT_EQ(box->HorzScrollBar()->Position(), 314 - 160);
  EXPECT_EQ(columns[3]->Left() + 70 + 4, 160);

  // A width of 400 is at least the range of 314, so nothing needs scrolling and the offset goes
  // back to 0.
  box->SetWidth(400);  // all in view: the bar goes and the children come back
  EXPECT_FALSE(box->HorzScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(columns[0]->Left(), 6);
}

// A label has no widget to tell the box of its moves: the box still finds its bars when the label
// moves out of view and back, or is hidden.
TEST_F(PanelTest, ScrollBoxFollowsALabelInsideIt) {
  auto* box = Add<TScrollBox>();
  box->SetBorderStyle(bsNone);
  box->SetBounds(0, 0, 160, 100);
  auto* label = Add<TLabel>(box);
  label->SetCaption("Gain");
  // The label is moved to (10, 10) and keeps its own measured size.
  label->SetBounds(10, 10, label->Width(), label->Height());
  form->Show();
  // Messages are processed first, so the bar state reflects the label's position before the steps
  // begin.
  win::host::ProcessPendingMessages();
  ASSERT_FALSE(box->HorzScrollBar()->IsScrollBarVisible());
  const struct {
    const char* what;
    std::function<void()> act;
    bool bar;  // the horizontal bar shown after it
  } steps[] = {
      {"moved out of view", [&] { label->SetLeft(300); }, true},
      {"hidden", [&] { label->Hide(); }, false},
      {"shown again", [&] { label->Show(); }, true},
      {"moved back", [&] { label->SetLeft(10); }, false},
  };
  // After each step, pending messages are processed before the bar is checked, so any bar update
  // the step posts has been applied.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    win::host::ProcessPendingMessages();
    // The bar shows only while the label is visible and outside the 160-pixel width.
    EXPECT_EQ(box->HorzScrollBar()->IsScrollBarVisible(), step.bar);
  }
}

TEST_F(PanelTest, AutoSizeLabelFitsItsTextAndARightJustifiedOneKeepsItsRightEdge) {
  auto* left = Add<TLabel>();
  auto* right = Add<TLabel>();
  right->SetAlignment(taRightJustify);
  left->SetBounds(10, 10, 100, 30);
  right->SetBounds(10, 50, 100, 30);
  // The captions are set after the bounds. Auto size then shrinks both labels from 100 pixels wide
  // down to the width of their text.
  left->SetCaption("-10");
  right->SetCaption("-10");
  EXPECT_LT(left->Width(), 40);
  EXPECT_GT(left->Width(), 5);
  // The left-aligned label keeps its left edge.
  EXPECT_EQ(left->Left(), 10);
  // The right-justified label keeps its right edge at 10 + 100 = 110 and grows or shrinks to the
  // left.
  EXPECT_EQ(right->Left() + right->Width(), 110);
  EXPECT_EQ(left->Height(), right->Height());
  left->SetCaption("");
  EXPECT_EQ(left->Height(), right->Height()) << "an empty label keeps a line's height";
}

// Labels with the same text are measured by their own font, flags and wrap width.
TEST_F(PanelTest, AutoSizeLabelsOfOneTextMeasureByTheirFontAndWrapWidth) {
  auto* small = Add<TLabel>();
  auto* large = Add<TLabel>();
  // This font is made larger than the default, as the next two checks assert.
  large->Font()->SetHeight(-24);
  small->SetCaption("Analog Inputs");
  large->SetCaption("Analog Inputs");
  EXPECT_GT(large->Width(), small->Width());
  EXPECT_GT(large->Height(), small->Height());
  small->Font()->SetHeight(-24);
  // Once the fonts match, so do the sizes. Measurement therefore depends on the font and not on
  // which label is measured.
  EXPECT_EQ(small->Width(), large->Width());
  EXPECT_EQ(small->Height(), large->Height());
  // Bold text is wider than the same text at the same height.
  small->Font()->SetStyle(fsBold);
  EXPECT_GT(small->Width(), large->Width());

  auto* narrow = Add<TLabel>();
  auto* wide = Add<TLabel>();
  for (TLabel* label : {narrow, wide}) {
    label->SetWordWrap(true);
    label->SetCaption("one two three four five six");
  }
  narrow->SetWidth(40);
  // The added trailing space makes each caption differ from the one already set.
  narrow->SetCaption("one two three four five six ");  // measured anew at its width
  wide->SetWidth(400);
  wide->SetCaption("one two three four five six ");
  // At 40 pixels the words wrap onto more lines than at 400, so the narrow label is taller.
  EXPECT_GT(narrow->Height(), wide->Height());
}

TEST_F(PanelTest, BevelAndPanelDrawTheirEdgesInTheClassicColours) {
  form->SetClientWidth(100);
  form->SetClientHeight(100);
  auto* bevel = Add<TBevel>();
  bevel->SetBounds(10, 10, 30, 30);
  bevel->SetShape(bsBox);
  bevel->SetStyle(bsLowered);
  auto* panel = Add<TPanel>();
  panel->SetBounds(50, 10, 40, 40);
  panel->SetBevelOuter(bvRaised);
  QImage image = forms::host::RenderForm(form);
  // (10, 20) is the bevel's left edge, and (39, 20) is its right edge at 10 + 30 - 1.
  EXPECT_EQ(image.pixelColor(10, 20), QColor(128, 128, 128)) << "lowered box: shadow at top left";
  EXPECT_EQ(image.pixelColor(39, 20), QColor(255, 255, 255)) << "and highlight at bottom right";
  EXPECT_EQ(image.pixelColor(50, 30), QColor(255, 255, 255)) << "raised panel: highlight at top left";
  // The panel's left edge is x = 50 and its right edge is 50 + 40 - 1 = 89. Its middle at x = 70
  // shows the face colour.
  EXPECT_EQ(image.pixelColor(89, 30), QColor(128, 128, 128));
  EXPECT_EQ(image.pixelColor(70, 30), QColor(192, 192, 192));
}

}  // namespace
