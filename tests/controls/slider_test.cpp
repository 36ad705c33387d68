// The fader: knob placement, relative position, notification on every application, dragging,
// layout at the end of loading or at the first paint, and the range error.
#include "controls/slider.h"
#include "host/forms/automation.h"
#include "controls_fixture.h"

namespace {

using namespace forms;
using controls::ERangeError;
using controls::TSlider;

// The fader's top on its panel; knob tops below are given from it, as the knob shares the track's
// parent.
constexpr int kTrackTop = 12;

class SliderTest : public zelto::test::ControlsTest {
 protected:
  // The fader as the mixer windows describe it: in a pair panel at 12, 12, height 112, 0..32767,
  // knob 18 x 26, move restriction 6, travel 100.
  TSlider* DescribedFader(int min = 0, int max = 32767, int position = 0) {
    // The builder sets the fixture's panel and fader fields; each call makes a new form and
    // replaces both pointers.
    new zelto::test::DescribedForm([&](TForm* form) {
      panel = new TPanel(form);
      panel->SetParent(form);
      panel->SetBounds(4, 0, 53, 160);
      fader = new TSlider(form);
      fader->SetParent(panel);
      fader->SetLeft(12);
      fader->SetTop(kTrackTop);
      fader->SetHeight(112);
      fader->SetWidth(4);
      fader->SetMin(min);
      fader->SetMax(max);
      fader->SetPosition(position);
      fader->SetBtnHeight(26);
      fader->SetBtnWidth(18);
      fader->SetMoveRestriction(6);
      fader->SetNumber(1);
      // Recording Position at each OnChange lets the tests compare whole notification lists.
      fader->OnChange = [this](TObject* sender) {
        EXPECT_EQ(sender, fader);
        changes.push_back(fader->Position());
      };
    });
    return fader;
  }

  // Press on the knob's centre, moves by each of `dys` from there (x shifted by `dx`), release.
  void Drag(const std::vector<int>& dys, int dx = 0) {
    TPanel* knob = fader->Knob();
    // The grab point is the knob's centre in knob coordinates, and every move is an offset from
    // it, not from the previous move.
    const int x = knob->Width() / 2, y = knob->Height() / 2;
    host::SimulateMouse(knob, host::MouseAction::Press, mbLeft, x, y);
    // Moves carry ssLeft, the left button held.
    for (int dy : dys) host::SimulateMouse(knob, host::MouseAction::Move, mbLeft, x + dx, y + dy, ssLeft);
    // Release happens at the last offset; dys must not be empty, as back() on an empty vector is
    // undefined.
    host::SimulateMouse(knob, host::MouseAction::Release, mbLeft, x + dx, y + dys.back());
  }

  TPanel* panel = nullptr;
  TSlider* fader = nullptr;
  std::vector<int> changes;  // Position at each OnChange
};

TEST_F(SliderTest, LoadingLaysOutTheKnobAndNotifiesOnce) {
  DescribedFader();
  EXPECT_TRUE(fader->LaidOut());
  EXPECT_EQ(fader->Knob()->Parent(), panel);
  // Travel is Height − 2 × MoveRestriction: 112 − 12 = 100.
  EXPECT_EQ(fader->Travel(), 100);
  // At position 0, the knob top lies 112 − 13 − 6 = 93 below the track's top (Height − BtnHeight
  // div 2 − MoveRestriction).
  EXPECT_EQ(fader->Knob()->Top(), kTrackTop + 93);
  // The knob is centred on the track: track left 12 plus half its width 2, minus half the knob's
  // 18.
  EXPECT_EQ(fader->Knob()->Left(), 12 + 2 - 9);
  EXPECT_EQ(fader->Knob()->Width(), 18);
  EXPECT_EQ(fader->Knob()->Height(), 26);
  // Loading notifies once, when the layout is done, with the stored position.
  EXPECT_EQ(changes, std::vector<int>{0});
}

TEST_F(SliderTest, PositionPlacesTheKnobAndAlwaysNotifies) {
  DescribedFader();
  struct Case {
    int position, knobTop;
  } cases[] = {
      {32767, kTrackTop - 7},      // Max: MoveRestriction - BtnHeight div 2 from the track's top
      {16384, kTrackTop + 93 - 50},
      {8192, kTrackTop + 93 - 25},  // 100 * 8192 / 32767 = 25.0008
      {0, kTrackTop + 93},
      {0, kTrackTop + 93},          // the same position again notifies again
  };
  for (const Case& c : cases) {
    changes.clear();
    fader->SetPosition(c.position);
    EXPECT_EQ(fader->Position(), c.position);
    // The top is kTrackTop + 93 − round(100 × position / 32767): 16384 gives 50.0015, so 50.
    EXPECT_EQ(fader->Knob()->Top(), c.knobTop) << c.position;
    EXPECT_EQ(changes, std::vector<int>{c.position});
  }
}

TEST_F(SliderTest, PositionOutsideTheRangeIsRefused) {
  DescribedFader(0, 32767, 100);
  changes.clear();
  const int knobTop = fader->Knob()->Top();
  for (int value : {-1, 32768}) {
    try {
      fader->SetPosition(value);
      ADD_FAILURE() << value << " was taken";
    } catch (const ERangeError& e) {
      EXPECT_EQ(e.Message(), "Wert für Position liegt außerhalb von Min und Max");
    }
  }
  // A refused value leaves position, knob and notifications untouched.
  EXPECT_EQ(fader->Position(), 100);
  EXPECT_EQ(fader->Knob()->Top(), knobTop);
  EXPECT_TRUE(changes.empty());
}

TEST_F(SliderTest, DraggingTheKnob) {
  struct Case {
    const char* what;
    std::vector<int> moves;  // pointer offsets from the grab point
    int dx;
    std::vector<int> changes;
  } cases[] = {
      {"50 pixels up", {-50}, 0, {16384}},
      {"up in two moves", {-20, -20}, 0, {6553, 13107}},
      {"beyond the top end", {-150, -160, -170}, 0, {32767, 32767, 32767}},
      {"beyond the bottom end", {30}, 0, {0}},
      {"sideways only", {0, 0}, 7, {0, 0}},
  };
  // Each case builds a new fader at position 0. An offset of −50 over a travel of 100 is half the
  // range, 32767 × 0.5 = 16383.5, rounded to 16384.
  for (const Case& c : cases) {
    DescribedFader();
    changes.clear();
    Drag(c.moves, c.dx);
    // Two moves of −20 are offsets −20 and −40: 6553.4 → 6553 and 13106.8 → 13107. Beyond either
    // end the position is clamped, and every move notifies, even one that leaves the position
    // unchanged.
    EXPECT_EQ(changes, c.changes) << c.what;
  }
}

TEST_F(SliderTest, OnlyAHeldKnobDrags) {
  DescribedFader();
  Drag({-50});
  changes.clear();
  // A move without ssLeft after the release does not drag the knob.
  host::SimulateMouse(fader->Knob(), host::MouseAction::Move, mbLeft, 9, 0);
  // Pressing and dragging on the track itself moves nothing; only the knob takes a drag.
  host::SimulateMouse(fader, host::MouseAction::Press, mbLeft, 2, 50);
  host::SimulateMouse(fader, host::MouseAction::Move, mbLeft, 2, 10, ssLeft);
  host::SimulateMouse(fader, host::MouseAction::Release, mbLeft, 2, 10);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(fader->Position(), 16384);
}

TEST_F(SliderTest, AutomationChannelDragsTheKnob) {
  DescribedFader();
  fader->Owner()->SetName("frmFaders");
  fader->SetName("Slider1");
  static_cast<TForm*>(fader->Owner())->Show();
  struct Case {
    int dy;
    int position;
  } cases[] = {
      {-50, 16384},  // four moves of a hand: 12, 13, 12 and 13 pixels
      {-100, 32767},  // stops at the top end
      {30, 22937},   // back down from the top: round(32767 * 0.7)
  };
  // The cases share one fader, so each drag starts where the last ended. From 16384, −100 passes
  // the top and stops at 32767, and +30 from the top leaves 70 of 100.
  for (const Case& c : cases) {
    changes.clear();
    const QByteArray request = QByteArray("{\"op\":\"drag\",\"window\":\"frmFaders\",\"control\":\"Slider1\",\"dy\":") +
                               QByteArray::number(c.dy) + "}";
    EXPECT_TRUE(host::HandleAutomationRequest(request).value("ok").toBool()) << c.dy;
    // Each request arrives as four moves, each notifying once.
    EXPECT_EQ(changes.size(), 4u) << c.dy;
    EXPECT_EQ(fader->Position(), c.position) << c.dy;
  }
  // A non-numeric drag value is refused with false.
  EXPECT_FALSE(fader->AutomationSet("drag", "up"));
}

TEST_F(SliderTest, EmptyRangeSitsAtTheBottom) {
  DescribedFader(7, 7, 7);
  EXPECT_EQ(fader->Position(), 7);
  // With Min equal to Max, the knob sits at the bottom of the track.
  EXPECT_EQ(fader->Knob()->Top(), kTrackTop + 93);
  changes.clear();
  Drag({-40});
  // A drag still notifies, but the position can only be 7.
  EXPECT_EQ(changes, std::vector<int>{7});
}

TEST_F(SliderTest, NewBoundReachesTheKnobWithTheNextPosition) {
  DescribedFader(0, 50, 25);
  changes.clear();
  fader->SetMax(100);
  // SetMax notifies with the unchanged position 25.
  EXPECT_EQ(changes, std::vector<int>{25});
  EXPECT_EQ(fader->Max(), 100);
  // The knob was placed against the old range 0..50: 100 × 25 / 50 = 50.
  EXPECT_EQ(fader->Knob()->Top(), kTrackTop + 93 - 50);
  fader->SetPosition(25);
  // The next SetPosition uses 0..100: 100 × 25 / 100 = 25.
  EXPECT_EQ(fader->Knob()->Top(), kTrackTop + 93 - 25);
}

TEST_F(SliderTest, BoundMovedPastPositionRefusesTheNextBound) {
  DescribedFader(0, 50, 40);
  fader->SetMax(30);  // applies 40 within 0..50, then stores 30
  EXPECT_EQ(fader->Position(), 40);
  // SetMin applies 40 against the stored 0..30 first, so it throws and Min stays 0.
  EXPECT_THROW(fader->SetMin(10), ERangeError);
  EXPECT_EQ(fader->Min(), 0);
}

TEST_F(SliderTest, KnobSettingsMoveTheKnobWithoutNotifying) {
  struct Case {
    const char* what;
    std::function<void(TSlider*)> change;
    int knobLeft, knobTop, knobWidth, knobHeight;
  } cases[] = {
      // Position 16384 sits at k = 50 of a travel of 100.
      {"BtnHeight", [](TSlider* f) { f->SetBtnHeight(30); }, 5, kTrackTop + 112 - 15 - 50 - 6, 18, 30},
      {"BtnWidth", [](TSlider* f) { f->SetBtnWidth(24); }, 2, kTrackTop + 112 - 13 - 50 - 6, 24, 26},
      // Travel 112 - 20 = 92: k = round(92 * 16384 / 32767) = 46.
      {"MoveRestriction", [](TSlider* f) { f->SetMoveRestriction(10); }, 5, kTrackTop + 112 - 13 - 46 - 10, 18, 26},
  };
  for (const Case& c : cases) {
    DescribedFader(0, 32767, 16384);
    changes.clear();
    c.change(fader);
    EXPECT_TRUE(changes.empty()) << c.what;
    EXPECT_EQ(fader->Knob()->Left(), c.knobLeft) << c.what;
    EXPECT_EQ(fader->Knob()->Top(), c.knobTop) << c.what;
    EXPECT_EQ(fader->Knob()->Width(), c.knobWidth) << c.what;
    EXPECT_EQ(fader->Knob()->Height(), c.knobHeight) << c.what;
  }
}

TEST_F(SliderTest, TrackKeepsItsWidthAndCarriesTheKnobOnResize) {
  DescribedFader(0, 32767, 32767);
  changes.clear();
  fader->SetWidth(10);
  // The width change is refused: the track keeps 4.
  EXPECT_EQ(fader->Width(), 4);
  fader->SetHeight(132);  // travel 120, knob at the top
  // Travel is 132 − 2 × 6 = 120; at Max the top is 132 − 13 − 120 − 6 = −7 from the track.
  EXPECT_EQ(fader->Travel(), 120);
  EXPECT_EQ(fader->Knob()->Top(), kTrackTop - 7);
  // Resizing moves the knob without notifying.
  EXPECT_TRUE(changes.empty());
}

TEST_F(SliderTest, FaderMadeByCodeLaysOutAtItsFirstPaint) {
  TForm* form = PlainForm();
  fader = new TSlider(form);
  fader->SetParent(form);
  fader->SetBounds(30, 20, 4, 112);
  fader->SetBtnHeight(26);
  fader->SetMoveRestriction(6);
  fader->SetMax(32767);
  fader->OnChange = [this](TObject*) { changes.push_back(fader->Position()); };
  fader->SetPosition(32767);  // placed, though not shown yet
  EXPECT_EQ(changes, std::vector<int>{32767});
  EXPECT_EQ(fader->Knob()->Parent(), nullptr);
  // A fader made outside loading is not laid out by SetPosition; the layout waits for its first
  // paint.
  EXPECT_FALSE(fader->LaidOut());

  form->Show();
  fader->Repaint();
  ASSERT_TRUE(PumpUntil([&] { return fader->LaidOut(); }));
  // At the first paint, the knob joins the track's parent, here the form, and the position is
  // applied again, which notifies a second time.
  EXPECT_EQ(fader->Knob()->Parent(), form);
  // 20 + 112 − 13 − 100 − 6 = 13, the knob at Max.
  EXPECT_EQ(fader->Knob()->Top(), 20 - 7);
  EXPECT_EQ(fader->Knob()->Left(), 30 + 2 - 12);
  EXPECT_EQ(changes, (std::vector<int>{32767, 32767}));

  // The knob follows a track that moved, at the next paint.
  fader->SetLeft(60);
  fader->Repaint();
  ASSERT_TRUE(PumpUntil([&] { return fader->Knob()->Left() == 60 + 2 - 12; }));
}

TEST_F(SliderTest, LoadingOnlyChecksAndStoresThePosition) {
  std::vector<int> seen;
  new zelto::test::DescribedForm([&](TForm* form) {
    fader = new TSlider(form);
    fader->SetParent(form);
    fader->OnChange = [&](TObject*) { seen.push_back(fader->Position()); };
    // During loading, SetPosition only checks the range and stores, without notifying; 101 is
    // outside the range and throws.
    fader->SetPosition(60);
    fader->SetPosition(70);
    EXPECT_THROW(fader->SetPosition(101), ERangeError);
    EXPECT_TRUE(seen.empty());
  });
  // After loading, one notification follows with the last stored value, 70.
  EXPECT_EQ(seen, std::vector<int>{70});
}

TEST_F(SliderTest, ForgetsADestroyedLinkBox) {
  DescribedFader();
  auto* link = new TCheckBox(panel->Owner());
  fader->SetLinkCheck(link);
  EXPECT_EQ(fader->LinkCheck(), link);
  // Freeing the check box clears the fader's link, so LinkCheck reads null instead of pointing at
  // the freed box.
  link->Free();
  EXPECT_EQ(fader->LinkCheck(), nullptr);
}

}  // namespace
