// Controls: control order, alignment, inherited font and colour, input routing.
#include <QColor>
#include <QCursor>
#include <QPalette>
#include <QWidget>

#include "forms_fixture.h"
#include "host/forms/graphics.h"

namespace {

using namespace forms;
using forms::host::MouseAction;

// A non-windowed control that adds only its class name.
class Painted : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  const char* ClassName() const override { return "TPainted"; }
};

// A windowed control that counts its Paint calls, so tests can see which controls repainted.
class Box : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  const char* ClassName() const override { return "TBox"; }
  int paints = 0;

 protected:
  void Paint() override { ++paints; }
};

class ControlTest : public zelto::test::FormsTest {};

// Joined as w1, g1, w2, g2, the control list is g1, g2, w1, w2: non-windowed first, each group in
// joining order.
TEST_F(ControlTest, ControlOrderPutsNonWindowedFirstEachGroupInJoiningOrder) {
  auto* f = new TForm(nullptr);
  auto* w1 = new Box(f);
  auto* g1 = new Painted(f);
  auto* w2 = new Box(f);
  auto* g2 = new Painted(f);
  for (TControl* c : {static_cast<TControl*>(w1), static_cast<TControl*>(g1), static_cast<TControl*>(w2),
                      static_cast<TControl*>(g2)}) {
    c->SetParent(f);
  }
  std::vector<TControl*> order;
  for (int i = 0; i < f->ControlCount(); ++i) order.push_back(f->Controls(i));
  EXPECT_EQ(order, (std::vector<TControl*>{g1, g2, w1, w2}));
  // Ownership order stays creation order.
  EXPECT_EQ(f->Components(0), w1);
  EXPECT_EQ(f->Components(1), g1);

  g1->SetParent(nullptr);
  // Leaving and joining again puts g1 after g2, so it moves from index 0 to 1.
  g1->SetParent(f);  // joins again at the end of its group
  EXPECT_EQ(f->Controls(1), g1);
  // Freeing w1 removes it from both the control list and the ownership list, four down to three.
  w1->Free();
  EXPECT_EQ(f->ControlCount(), 3);
  EXPECT_EQ(f->ComponentCount(), 3);
}

// A control never stands inside itself: not as its own parent, nor under a control it holds.
TEST_F(ControlTest, AControlCannotBePlacedInsideItself) {
  auto* f = new TForm(nullptr);
  auto* outer = new Box(f);
  outer->SetParent(f);
  auto* inner = new Box(f);
  inner->SetParent(outer);
  auto* innermost = new Box(f);
  innermost->SetParent(inner);
  // Each target is outer itself or lies inside it; every attempt throws and leaves outer on the
  // form.
  for (TWinControl* target : {static_cast<TWinControl*>(outer), static_cast<TWinControl*>(inner),
                              static_cast<TWinControl*>(innermost)}) {
    EXPECT_THROW(outer->SetParent(target), EComponentError);
    EXPECT_EQ(outer->Parent(), f) << "left where it was";
  }
  inner->SetParent(f);  // a sibling's child may become a sibling
  EXPECT_EQ(inner->Parent(), f);
  EXPECT_EQ(innermost->Parent(), inner);
}

// The child is owned by the form but placed on the panel; freeing the panel also destroys it, so
// the form's component count drops from two to zero.
TEST_F(ControlTest, ParentDestroysItsChildrenAlsoThoseItDoesNotOwn) {
  auto* f = new TForm(nullptr);
  auto* panel = new Box(f);
  panel->SetParent(f);
  auto* child = new Painted(f);
  child->SetParent(panel);
  panel->Free();
  EXPECT_EQ(f->ComponentCount(), 0);
}

struct AlignCase {
  const char* what;
  std::vector<std::pair<TAlign, TRect>> children;  // align and bounds before the layout
  // One rectangle per child, in the order the children are listed.
  std::vector<TRect> expected;
};

// Top and bottom take their edges first, then left and right the height left between them, and
// client takes what remains; among same-aligned controls the one nearer the edge by its old
// position goes first.
TEST_F(ControlTest, AlignmentGivesEachChildItsEdgeOfWhatIsLeft) {
  // The form's client area is 200 x 100 in every case.
  const AlignCase cases[] = {
      {"top then client", {{alTop, Bounds(5, 5, 10, 20)}, {alClient, Bounds(0, 0, 1, 1)}},
       {Bounds(0, 0, 200, 20), Bounds(0, 20, 200, 80)}},
      {"bottom and top around client",
       {{alBottom, Bounds(0, 0, 10, 30)}, {alClient, Bounds(0, 0, 1, 1)}, {alTop, Bounds(0, 0, 10, 10)}},
       {Bounds(0, 70, 200, 30), Bounds(0, 10, 200, 60), Bounds(0, 0, 200, 10)}},
      {"two tops by position", {{alTop, Bounds(0, 50, 10, 10)}, {alTop, Bounds(0, 5, 10, 15)}},
       {Bounds(0, 15, 200, 10), Bounds(0, 0, 200, 15)}},
      {"left and right take the height left",
       {{alTop, Bounds(0, 0, 10, 10)}, {alLeft, Bounds(0, 0, 30, 5)}, {alRight, Bounds(0, 0, 40, 5)}},
       {Bounds(0, 0, 200, 10), Bounds(0, 10, 30, 90), Bounds(160, 10, 40, 90)}},
      {"none stays", {{alNone, Bounds(7, 8, 9, 10)}, {alClient, Bounds(0, 0, 1, 1)}},
       {Bounds(7, 8, 9, 10), Bounds(0, 0, 200, 100)}},
  };
  // For example "bottom and top around client": bottom takes y 70 to 100, top y 0 to 10, so client
  // gets y 10 with height 60.
  for (const AlignCase& c : cases) {
    auto* f = new TForm(nullptr);
    // Without a border the client area equals the 200 x 100 bounds.
    f->SetBorderStyle(bsNone);
    f->SetBounds(0, 0, 200, 100);
    std::vector<TControl*> kids;
    // As when a form is loaded: the children are in place before the first layout.
    f->DisableAlign();
    for (const auto& [align, bounds] : c.children) {
      auto* k = new Box(f);
      // Bounds are set before the align, so an edge-aligned child keeps its old size across the
      // edge, such as a top child's height.
      k->SetBoundsRect(bounds);
      k->SetAlign(align);
      k->SetParent(f);
      kids.push_back(k);
    }
    // The first layout runs here, with all children already in place.
    f->EnableAlign();
    for (size_t i = 0; i < kids.size(); ++i) EXPECT_EQ(kids[i]->BoundsRect(), c.expected[i]) << c.what << " #" << i;
    f->Free();
  }
}

TEST_F(ControlTest, AlignmentFollowsVisibilityAndParentSize) {
  auto* f = new TForm(nullptr);
  f->SetBorderStyle(bsNone);
  f->SetBounds(0, 0, 200, 100);
  auto* bottom = new Box(f);
  bottom->SetHeight(30);
  bottom->SetAlign(alBottom);
  bottom->SetParent(f);
  auto* main = new Box(f);
  main->SetAlign(alClient);
  main->SetParent(f);
  EXPECT_EQ(main->BoundsRect(), Bounds(0, 0, 200, 70));
  // A hidden control gives up its edge: main grows from height 70 to 100.
  bottom->Hide();
  EXPECT_EQ(main->BoundsRect(), Bounds(0, 0, 200, 100));
  bottom->Show();
  f->SetHeight(150);
  // At height 150 the bottom box keeps its 30 and moves to y 120; main takes the 120 above.
  EXPECT_EQ(bottom->BoundsRect(), Bounds(0, 120, 200, 30));
  EXPECT_EQ(main->BoundsRect(), Bounds(0, 0, 200, 120));
}

TEST_F(ControlTest, FontAndColourFollowTheParentUntilSetOwn) {
  auto* f = new TForm(nullptr);
  f->Font()->SetName("Arial");
  f->Font()->SetHeight(-13);
  auto* child = new Painted(f);
  child->SetParentColor(true);
  child->SetParent(f);
  EXPECT_EQ(child->Font()->Name(), "Arial");
  // The child had no colour of its own, so it takes the form's clBtnFace.
  EXPECT_EQ(child->Color(), clBtnFace);
  f->Font()->SetStyle(fsBold);
  f->SetColor(clRed);
  EXPECT_EQ(child->Font()->Style(), fsBold);
  EXPECT_EQ(child->Color(), clRed);
  // Giving the child its own font height turns ParentFont off, so the form's later font name
  // change no longer reaches it.
  child->Font()->SetHeight(-20);
  EXPECT_FALSE(child->ParentFont());
  f->Font()->SetName("Symbol");
  EXPECT_EQ(child->Font()->Name(), "Arial");
}

TEST_F(ControlTest, ClickNeedsPressAndReleaseInside) {
  auto* f = new TForm(nullptr);
  auto* c = new Painted(f);
  c->SetBounds(0, 0, 20, 20);
  c->SetParent(f);
  std::vector<std::string> log;
  c->OnClick = [&](TObject*) { log.push_back("click"); };
  c->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
  };
  c->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("up"); };
  c->OnDblClick = [&](TObject*) { log.push_back("dblclick"); };
  // The expected log traces this sequence: press and release inside give down, click, up.
  forms::host::SimulateMouse(c, MouseAction::Press, mbLeft, 3, 4);
  forms::host::SimulateMouse(c, MouseAction::Release, mbLeft, 3, 4);
  forms::host::SimulateMouse(c, MouseAction::Press, mbLeft, 3, 4);
  // Released outside the 20-wide control, so only down and up are logged.
  forms::host::SimulateMouse(c, MouseAction::Release, mbLeft, 30, 4);  // outside: no click
  // A double click logs dblclick, then a down, with no click after its release.
  forms::host::SimulateMouse(c, MouseAction::DoubleClick, mbLeft, 3, 4);
  forms::host::SimulateMouse(c, MouseAction::Release, mbLeft, 3, 4);
  EXPECT_EQ(log, (std::vector<std::string>{"down 3,4", "click", "up", "down 3,4", "up", "dblclick", "down 3,4", "up"}));
  log.clear();
  // A disabled control runs none of these events.
  c->SetEnabled(false);
  forms::host::SimulateClick(c);
  EXPECT_TRUE(log.empty());
}

TEST_F(ControlTest, InvalidateRepaintsOnlyThatControl) {
  auto* f = new TForm(nullptr);
  auto* a = new Box(f);
  auto* b = new Box(f);
  a->SetBounds(0, 0, 20, 20);
  b->SetBounds(30, 0, 20, 20);
  a->SetParent(f);
  b->SetParent(f);
  f->Show();
  // Pending messages, such as the first paints after Show, are handled first, so b's count is
  // stable before the repaint.
  win::host::ProcessPendingMessages();
  int before = b->paints;
  a->Repaint();
  // Checked without handling messages again, so a's Repaint must paint at once.
  EXPECT_GT(a->paints, 0);
  EXPECT_EQ(b->paints, before);
}

TEST_F(ControlTest, APeerInTheColoursItInheritsSharesThePaletteAndKeepsItsOwnColoursWhenTheParentChanges) {
  auto* f = new TForm(nullptr);
  f->SetColor(clBtnFace);
  auto* own = new Box(f);  // a colour of its own that happens to be the form's
  own->SetColor(clBtnFace);
  own->SetParent(f);
  auto* follower = new Box(f);
  follower->SetParentColor(true);
  follower->SetParent(f);
  auto* red = new Box(f);
  red->SetColor(clRed);
  red->SetParent(f);
  auto window = [](TControl* c) { return c->Peer()->palette().color(QPalette::Window); };
  // WA_SetPalette is Qt's flag for a palette set on the widget itself; it is expected off while a
  // control's colour equals what its parent gives, even for own, and on for red.
  EXPECT_FALSE(own->Peer()->testAttribute(Qt::WA_SetPalette));
  EXPECT_FALSE(follower->Peer()->testAttribute(Qt::WA_SetPalette));
  EXPECT_TRUE(red->Peer()->testAttribute(Qt::WA_SetPalette));
  EXPECT_EQ(window(own), forms::host::ToQColor(clBtnFace));
  EXPECT_EQ(window(red), QColor(Qt::red));

  // After the form turns blue, only the follower changes; own must keep clBtnFace although it had
  // shared the form's palette.
  f->SetColor(clBlue);
  EXPECT_EQ(window(own), forms::host::ToQColor(clBtnFace));
  EXPECT_EQ(window(follower), QColor(Qt::blue));
  EXPECT_EQ(window(red), QColor(Qt::red));
  // Text colours follow the parent's font.
  f->Font()->SetColor(clYellow);
  for (TControl* c : {static_cast<TControl*>(own), static_cast<TControl*>(follower), static_cast<TControl*>(red)}) {
    EXPECT_EQ(c->Peer()->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::yellow));
  }
}

// A graphic control puts its look on its peer only once it has a parent; set before or after, the
// peer ends up the same.
TEST_F(ControlTest, AGraphicControlsLookSetBeforeItHasAParentReachesItsPeerWhenPlaced) {
  auto* f = new TForm(nullptr);
  // Applies the same look to a control before it is placed and to one after, so the two peers can
  // be compared.
  auto dress = [](TControl* c) {
    c->Font()->SetName("Arial");
    c->Font()->SetHeight(-17);
    c->Font()->SetColor(clYellow);
    c->SetColor(clRed);
    c->SetEnabled(false);
    c->SetHint("tip");
    c->SetCursor(crHandPoint);
  };
  auto* before = new Painted(f);
  dress(before);
  before->SetParent(f);
  auto* after = new Painted(f);
  after->SetParent(f);
  dress(after);
  for (TControl* c : {static_cast<TControl*>(before), static_cast<TControl*>(after)}) {
    const QWidget* peer = c->Peer();
    SCOPED_TRACE(c == before ? "set before placing" : "set after placing");
    // A font height of -17 is expected to give a peer font of pixel size 17.
    EXPECT_EQ(peer->font().pixelSize(), 17);
    // Compared with ToQFont's family, not the literal name, so the check does not hang on which
    // family the conversion picks.
    EXPECT_EQ(peer->font().family(), forms::host::ToQFont(*c->Font()).family());
    EXPECT_EQ(peer->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::yellow));
    EXPECT_EQ(peer->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_FALSE(peer->isEnabled());
    EXPECT_EQ(peer->toolTip(), QString("tip"));
    EXPECT_EQ(peer->cursor().shape(), Qt::PointingHandCursor);
  }
  // Taken out and changed, it takes the change when placed again.
  before->SetParent(nullptr);
  before->SetColor(clBlue);
  before->SetParent(f);
  EXPECT_EQ(before->Peer()->palette().color(QPalette::Window), QColor(Qt::blue));
}

}  // namespace
