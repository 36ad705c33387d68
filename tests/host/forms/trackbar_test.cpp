// Track bars and progress bars: positions within the range, OnChange by code and by the user.
#include <QProgressBar>
#include <QSlider>

#include "forms_fixture.h"
#include "native_input.h"

namespace {

using namespace forms;

// Make builds a track bar with range 1 to 100 and page size 10, whose OnChange logs each new
// position.
class TrackBarTest : public zelto::test::FormsTest {
 protected:
  TForm* form = new TForm(nullptr);
  std::vector<int> changes;
  TTrackBar* Make() {
    auto* t = new TTrackBar(form);
    t->SetParent(form);
    t->SetMin(1);
    t->SetMax(100);
    t->SetPageSize(10);
    t->OnChange = [this](TObject* s) { changes.push_back(static_cast<TTrackBar*>(s)->Position()); };
    return t;
  }
};

TEST_F(TrackBarTest, PositionChangesByCodeRunOnChangeWithinTheRange) {
  auto* t = Make();
  changes.clear();
  t->SetPosition(10);
  // Setting the same value again runs nothing.
  t->SetPosition(10);
  t->SetPosition(500);
  t->SetPosition(-5);
  // 500 is clamped to 100 and -5 to 1. Each clamped value runs OnChange once.
  EXPECT_EQ(changes, (std::vector<int>{10, 100, 1}));
  // The Qt slider follows the clamped position.
  EXPECT_EQ(static_cast<QSlider*>(t->Peer())->value(), 1);
}

TEST_F(TrackBarTest, UserMovesRunOnChange) {
  auto* t = Make();
  t->SetPosition(10);
  changes.clear();
  zelto::test::PressKey(t->Peer(), Qt::Key_Right);
  // Right adds one (10 to 11), and PageUp adds the page size (11 to 21).
  zelto::test::PressKey(t->Peer(), Qt::Key_PageUp);
  EXPECT_TRUE(t->AutomationSet("position", "50"));
  // 101 is past the maximum, so it is refused and logs nothing.
  EXPECT_FALSE(t->AutomationSet("position", "101"));
  EXPECT_EQ(changes, (std::vector<int>{11, 21, 50}));
}

TEST_F(TrackBarTest, ProgressBarStaysInRangeAndStepItStartsOver) {
  auto* p = new TProgressBar(form);
  p->SetParent(form);
  p->SetPosition(95);
  p->StepIt();
  // StepIt from 95 gives 5: going past the top starts over from the bottom instead of stopping at
  // the maximum.
  EXPECT_EQ(p->Position(), 5);
  p->SetPosition(150);
  // A position set from code is clamped to the maximum, not wrapped, and the Qt progress bar shows
  // the same value.
  EXPECT_EQ(p->Position(), 100);
  EXPECT_EQ(static_cast<QProgressBar*>(p->Peer())->value(), 100);
}

}  // namespace
