// Windowless controls: drawn by their parent's peer after the parent and in control order,
// repainting only their rectangle there, taking no input, read by assistive technology inside
// their parent, gone from the picture once hidden, moved away, taken off their parent or destroyed.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QColor>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>

#include <functional>
#include <string>
#include <vector>

#include "forms_fixture.h"
#include "host/forms/accessibility.h"
#include "host/forms/label.h"

namespace {

using namespace forms;
using forms::host::MouseAction;

std::vector<std::string>* paintLog = nullptr;

// A windowless square filled with its colour, logging its paints.
class Lamp : public TGraphicControl {
 public:
  Lamp(TComponent* owner, TColor fill, std::string name) : TGraphicControl(owner, TWindowless{}), fill_(fill) {
    SetName(name);
  }
  const char* ClassName() const override { return "TLamp"; }

 protected:
  void Paint() override {
    if (paintLog != nullptr) paintLog->push_back(Name());
    Canvas()->Brush()->SetColor(fill_);
    Canvas()->FillRect(Rect(0, 0, Width(), Height()));
  }

 private:
  TColor fill_;
};

// The parent: a windowed control painting itself white, logging its paints.
class Board : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  const char* ClassName() const override { return "TBoard"; }

 protected:
  void Paint() override {
    if (paintLog != nullptr) paintLog->push_back("board");
    Canvas()->Brush()->SetColor(clWhite);
    Canvas()->FillRect(ClientRect());
  }
};

// The region of every paint event a widget receives.
class PaintRegions : public QObject {
 public:
  std::vector<QRegion> regions;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
};

class WindowlessTest : public zelto::test::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    paintLog = &log;
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 200, 150);
    board = new Board(form);
    board->SetBounds(10, 10, 100, 100);
    board->SetParent(form);
    red = new Lamp(form, clRed, "red");
    red->SetBounds(20, 20, 16, 6);
    red->SetParent(board);
    blue = new Lamp(form, clBlue, "blue");
    blue->SetBounds(20, 25, 16, 6);  // shares red's bottom row, as a meter's lamps share outlines
    blue->SetParent(board);
    form->Show();
    win::host::ProcessPendingMessages();
    board->Peer()->installEventFilter(&regions);
    regions.regions.clear();
    log.clear();
  }
  void TearDown() override {
    paintLog = nullptr;
    FormsTest::TearDown();
  }

  // The colour of a point of the board, as the window shows it.
  QColor At(int x, int y) {
    return forms::host::RenderForm(form).pixelColor(board->Left() + x, board->Top() + y);
  }

  std::vector<std::string> log;
  PaintRegions regions;
  TForm* form = nullptr;
  Board* board = nullptr;
  Lamp* red = nullptr;
  Lamp* blue = nullptr;
};

TEST_F(WindowlessTest, HasNoWidgetAndIsDrawnOnItsParentAfterItInControlOrder) {
  EXPECT_TRUE(red->Windowless());
  EXPECT_EQ(red->Peer(), nullptr);
  EXPECT_FALSE(board->Windowless());
  EXPECT_EQ(At(21, 21), QColor(Qt::red));
  EXPECT_EQ(At(21, 25), QColor(Qt::blue));  // the later control lies on top where they overlap
  EXPECT_EQ(At(21, 31), QColor(Qt::white));
  EXPECT_EQ(At(50, 50), QColor(Qt::white));
  log.clear();
  board->Repaint();
  EXPECT_EQ(log, (std::vector<std::string>{"board", "red", "blue"}));
  // Screen coordinates go through the parent.
  EXPECT_EQ(red->ClientToScreen({1, 2}).X, board->ClientToScreen({21, 22}).X);
  EXPECT_EQ(red->ScreenToClient(board->ClientToScreen({21, 22})).Y, 2);
}

TEST_F(WindowlessTest, InvalidatingRepaintsOnlyItsRectangleInOnePaintOfTheParent) {
  red->Invalidate();
  blue->Invalidate();
  win::host::ProcessPendingMessages();
  ASSERT_EQ(regions.regions.size(), 1u);
  EXPECT_EQ(regions.regions[0], QRegion(20, 20, 16, 6) + QRegion(20, 25, 16, 6));
  // The board paints first (clipped to the region), then the two lamps; a lamp outside the
  // region would not paint.
  EXPECT_EQ(log, (std::vector<std::string>{"board", "red", "blue"}));

  // Two that lie apart: the one between them, inside the bounding rectangle of the region but
  // not in the region, is not painted again.
  auto* middle = new Lamp(form, clGreen, "middle");
  middle->SetBounds(20, 50, 16, 6);
  middle->SetParent(board);
  auto* lowest = new Lamp(form, clGreen, "lowest");
  lowest->SetBounds(20, 80, 16, 6);
  lowest->SetParent(board);
  win::host::ProcessPendingMessages();
  log.clear();
  blue->Invalidate();
  lowest->Invalidate();
  win::host::ProcessPendingMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"board", "red", "blue", "lowest"}));  // red shares blue's top row

  log.clear();
  regions.regions.clear();
  red->InvalidateRect(Rect(0, 0, 4, 2));
  win::host::ProcessPendingMessages();
  ASSERT_EQ(regions.regions.size(), 1u);
  EXPECT_EQ(regions.regions[0], QRegion(20, 20, 4, 2));
  EXPECT_EQ(log, (std::vector<std::string>{"board", "red"}));
}

TEST_F(WindowlessTest, TakesNoInputThePressGoesToTheParent) {
  std::vector<std::string> input;
  red->OnClick = [&](TObject*) { input.push_back("red click"); };
  red->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { input.push_back("red down"); };
  board->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    input.push_back("board down " + std::to_string(x) + "," + std::to_string(y));
  };
  board->OnClick = [&](TObject*) { input.push_back("board click"); };
  forms::host::SimulateClick(red);
  EXPECT_EQ(input, (std::vector<std::string>{"board down 28,23", "board click"}));
}

// Over a windowless control its own hint shows, as over a widget of its own; one without a hint
// leaves the tip to its parent, one whose hints are off shows none.
TEST_F(WindowlessTest, ItsHintShowsOverItAsOverAWidgetOfItsOwn) {
  board->SetHint("Board");
  board->SetShowHint(true);
  red->SetHint("Red|The red lamp");
  red->SetShowHint(true);
  const struct {
    const char* what;
    std::function<void()> set;
    QPoint at;  // on the board
    const char* shown;
  } cases[] = {
      {"over a child with a hint", [] {}, {24, 21}, "Red"},
      {"over a child whose hints are off", [&] { red->SetShowHint(false); }, {24, 21}, "(none)"},
      {"over a child without a hint", [&] { red->SetHint(""); }, {24, 21}, "Board"},
      {"beside the children", [] {}, {80, 80}, "Board"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    QToolTip::showText(QPoint(0, 0), "(none)");
    QHelpEvent event(QEvent::ToolTip, c.at, board->Peer()->mapToGlobal(c.at));
    QCoreApplication::sendEvent(board->Peer(), &event);
    EXPECT_EQ(QToolTip::text(), QString(c.shown));
  }
  QToolTip::hideText();
}

// A windowless label is a leaf of its parent's interface, in control order, placed where it is
// drawn; hidden it reads as invisible, freed it is gone from the parent and from Qt's registry.
TEST_F(WindowlessTest, AssistiveTechnologyReadsItInsideItsParent) {
  forms::host::SetAccessibleHidden(red, true);  // decoration
  forms::host::SetAccessibleHidden(blue, true);
  auto* label = new TLabel(form);
  label->SetCaption("&Gain");
  label->SetBounds(40, 50, 30, 14);
  label->SetAutoSize(false);
  label->SetParent(board);
  ASSERT_TRUE(label->Windowless());

  QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(board->Peer());
  ASSERT_NE(parent, nullptr);
  ASSERT_EQ(parent->childCount(), 1);
  QAccessibleInterface* child = parent->child(0);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(parent->child(0), child);  // the same interface every time
  EXPECT_EQ(child->role(), QAccessible::StaticText);
  EXPECT_EQ(child->text(QAccessible::Name), "Gain");
  EXPECT_EQ(child->parent(), parent);
  EXPECT_EQ(parent->indexOfChild(child), 0);
  EXPECT_EQ(child->childCount(), 0);
  const QPoint origin = board->Peer()->mapToGlobal(QPoint(40, 50));
  EXPECT_EQ(child->rect(), QRect(origin, QSize(30, 14)));
  EXPECT_EQ(parent->childAt(origin.x() + 5, origin.y() + 5), child);
  EXPECT_FALSE(child->state().invisible);

  label->SetVisible(false);
  EXPECT_TRUE(child->state().invisible);
  label->SetVisible(true);
  label->SetEnabled(false);
  EXPECT_TRUE(child->state().disabled);

  const QAccessible::Id id = QAccessible::uniqueId(child);
  label->Free();
  EXPECT_EQ(parent->childCount(), 0);
  EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
}

TEST_F(WindowlessTest, HiddenMovedRemovedOrDestroyedItLeavesThePicture) {
  struct Case {
    const char* what;
    std::function<void(Lamp*)> act;  // on the red lamp
    QRegion repainted;  // of the board
  };
  const Case cases[] = {
      {"hidden", [](Lamp* lamp) { lamp->SetVisible(false); }, QRegion(20, 20, 16, 6)},
      {"moved", [](Lamp* lamp) { lamp->SetBounds(60, 60, 16, 6); }, QRegion(20, 20, 16, 6) + QRegion(60, 60, 16, 6)},
      {"off its parent", [](Lamp* lamp) { lamp->SetParent(nullptr); }, QRegion(20, 20, 16, 6)},
      {"destroyed", [](Lamp* lamp) { lamp->Free(); }, QRegion(20, 20, 16, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.act(red);
    win::host::ProcessPendingMessages();
    ASSERT_EQ(regions.regions.size(), 1u);
    EXPECT_EQ(regions.regions[0], c.repainted);
    EXPECT_EQ(At(21, 21), QColor(Qt::white));
    EXPECT_EQ(At(21, 26), QColor(Qt::blue));  // the neighbour keeps its picture
    if (std::string(c.what) == "moved") {
      EXPECT_EQ(At(61, 61), QColor(Qt::red));
    }
  }
  // Shown again, it is drawn again.
  TearDown();
  SetUp();
  red->SetVisible(false);
  win::host::ProcessPendingMessages();
  red->SetVisible(true);
  win::host::ProcessPendingMessages();
  EXPECT_EQ(At(21, 21), QColor(Qt::red));
}

}  // namespace
