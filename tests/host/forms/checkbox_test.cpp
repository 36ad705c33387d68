// Check boxes and radio buttons: which changes run OnClick, and how they look.
#include <QCheckBox>
#include <QImage>
#include <QRadioButton>
#include <algorithm>

#include "forms_fixture.h"
#include "native_input.h"

namespace {

using namespace forms;
using zelto::test::PressKey;

// Each test gets a fresh form; Make builds check boxes and radio buttons on it that log their name
// on OnClick.
class CheckBoxTest : public zelto::test::FormsTest {
 protected:
  TForm* form = new TForm(nullptr);
  template <typename T>
  T* Make(std::vector<std::string>& log, const std::string& name) {
    auto* c = new T(form);
    c->SetName(name);
    c->SetParent(form);
    c->OnClick = [&log, name](TObject*) { log.push_back(name); };
    return c;
  }
};

TEST_F(CheckBoxTest, SettingCheckedRunsOnClickOnlyForAChange) {
  struct Case {
    bool start;
    bool set;
    int clicks;
  };
  // All four start/target pairs: only a change runs OnClick, so false to true gives one click and
  // true to true gives none.
  for (const Case& c : {Case{false, false, 0}, Case{false, true, 1}, Case{true, true, 0}, Case{true, false, 1}}) {
    std::vector<std::string> log;
    auto* box = Make<TCheckBox>(log, "chk");
    // Setting the start state may itself run OnClick; the log is cleared after it so only the
    // second SetChecked is counted.
    box->SetChecked(c.start);
    log.clear();
    box->SetChecked(c.set);
    EXPECT_EQ(static_cast<int>(log.size()), c.clicks) << c.start << " -> " << c.set;
    EXPECT_EQ(box->Checked(), c.set);
    // The Qt peer must agree with the control's own state after every case.
    EXPECT_EQ(static_cast<QCheckBox*>(box->Peer())->isChecked(), c.set);
    // Freed on each pass so the next case starts with a new box and its handler never reaches a
    // log that has left scope.
    box->Free();
  }
}

TEST_F(CheckBoxTest, UserClickTogglesAndRunsOnClickWithTheNewState) {
  std::vector<std::string> log;
  auto* box = Make<TCheckBox>(log, "chk");
  std::vector<bool> seen;
  // Replaces Make's handler and records Checked at the moment OnClick runs, which shows the state
  // is already the new one.
  box->OnClick = [&](TObject* sender) { seen.push_back(static_cast<TCheckBox*>(sender)->Checked()); };
  // A space press and a mouse press with release are two toggles: unchecked to checked, then back.
  PressKey(box->Peer(), Qt::Key_Space, " ");
  forms::host::SimulateMouse(box, forms::host::MouseAction::Press, mbLeft, 6, 8);
  forms::host::SimulateMouse(box, forms::host::MouseAction::Release, mbLeft, 6, 8);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_FALSE(static_cast<QCheckBox*>(box->Peer())->isChecked());
}

TEST_F(CheckBoxTest, ExceptionFromAUsersClickIsReportedExceptTheSilentAbort) {
  std::vector<std::string> log;
  auto* box = Make<TCheckBox>(log, "chk");
  // A throwing handler during user input is expected to appear as one of the base class's recorded
  // message boxes, with the exception's text and the error icon.
  box->OnClick = [](TObject*) { throw win::Exception("kaputt"); };
  PressKey(box->Peer(), Qt::Key_Space, " ");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "kaputt");
  EXPECT_EQ(boxes[0].icon, static_cast<win::UINT>(win::MB_ICONERROR));
  box->OnClick = [](TObject*) { throw win::EAbort(); };
  // EAbort must not add a second box.
  PressKey(box->Peer(), Qt::Key_Space, " ");
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(box->Checked()) << "the toggle happened before the handler";
}

TEST_F(CheckBoxTest, GrayedStateIsOnlyReachedWhenAllowed) {
  std::vector<std::string> log;
  auto* box = Make<TCheckBox>(log, "chk");
  // A set through the automation channel acts as the user, so it runs OnClick: one log entry.
  ASSERT_TRUE(box->AutomationSet("checked", "true"));
  EXPECT_EQ(box->State(), cbChecked);
  box->SetChecked(false);
  box->SetAllowGrayed(true);
  PressKey(box->Peer(), Qt::Key_Space, " ");
  EXPECT_EQ(box->State(), cbGrayed);
  PressKey(box->Peer(), Qt::Key_Space, " ");
  EXPECT_EQ(box->State(), cbChecked);
  // Four entries: the automation set, SetChecked(false) by code, and two presses that step
  // unchecked to grayed, then grayed to checked.
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(CheckBoxTest, CheckingARadioButtonUnchecksItsSiblingsWithoutTheirOnClick) {
  std::vector<std::string> log;
  auto* a = Make<TRadioButton>(log, "a");
  auto* b = Make<TRadioButton>(log, "b");
  auto* c = Make<TRadioButton>(log, "c");
  auto* other = new TPanel(form);  // a radio button of another parent stays as it is
  other->SetParent(form);
  // Made directly, not through Make, so d has no logging handler.
  auto* d = new TRadioButton(form);
  d->SetParent(other);
  d->SetChecked(true);

  // By code each newly checked button runs its own OnClick; a, unchecked as b's sibling, does not
  // log again.
  a->SetChecked(true);
  b->SetChecked(true);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(d->Checked());

  log.clear();
  b->SetChecked(true);  // already checked
  b->SetChecked(false);  // unchecking by code
  EXPECT_TRUE(log.empty());

  PressKey(c->Peer(), Qt::Key_Space, " ");  // a user's click
  PressKey(c->Peer(), Qt::Key_Space, " ");  // again, on the checked button
  // Only the first press logs; the second lands on a checked radio button and changes nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"c"}));
  EXPECT_TRUE(c->Checked());
  EXPECT_TRUE(static_cast<QRadioButton*>(c->Peer())->isChecked());
  EXPECT_FALSE(static_cast<QRadioButton*>(a->Peer())->isChecked());
}

// The whole rectangle takes the click, also the blank right of a short caption: a mouse click
// there, and the automation channel's click at the control's centre.
TEST_F(CheckBoxTest, AClickAnywhereInTheRectangleTogglesBoxAndRadioButton) {
  // Width 400 leaves room for a 370-wide control placed at x 8.
  form->SetClientWidth(400);
  const struct {
    const char* where;
    int x, y;  // -1: the automation channel's click at the centre
  } points[] = {{"on the box", 6, 8}, {"right of the caption", 300, 8}, {"last column", 369, 8},
                {"bottom row", 300, 16}, {"centre, as the automation channel clicks", -1, -1}};
  for (const auto& p : points) {
    std::vector<std::string> log;
    auto* box = Make<TCheckBox>(log, "chk");
    auto* radio = Make<TRadioButton>(log, "btn");
    for (TWinControl* control : std::initializer_list<TWinControl*>{box, radio}) {
      // Both are 370 x 17, so local x runs 0 to 369 and y 0 to 16; every listed point lies inside,
      // and the two controls never overlap.
      control->SetBounds(8, control == box ? 8 : 40, 370, 17);
      control->SetCaption(" DC Offset");
      if (p.x < 0) {
        forms::host::SimulateClick(control);
      } else {
        forms::host::SimulateMouse(control, forms::host::MouseAction::Press, mbLeft, p.x, p.y);
        forms::host::SimulateMouse(control, forms::host::MouseAction::Release, mbLeft, p.x, p.y);
      }
    }
    EXPECT_TRUE(box->Checked()) << p.where;
    EXPECT_TRUE(radio->Checked()) << p.where;
    // One click each, box first, in the loop's order.
    EXPECT_EQ(log, (std::vector<std::string>{"chk", "btn"})) << p.where;
    box->Free();
    radio->Free();
  }
  // Outside the rectangle nothing happens.
  std::vector<std::string> log;
  auto* box = Make<TCheckBox>(log, "chk");
  box->SetBounds(8, 8, 370, 17);
  // x 371 lies past the last column, 369, of a 370-wide control.
  forms::host::SimulateMouse(box, forms::host::MouseAction::Press, mbLeft, 371, 8);
  forms::host::SimulateMouse(box, forms::host::MouseAction::Release, mbLeft, 371, 8);
  EXPECT_FALSE(box->Checked());
  EXPECT_TRUE(log.empty());
}

TEST_F(CheckBoxTest, BoxesOnAColouredPanelShowThePanelsColourBehindTheirText) {
  std::vector<std::string> log;
  form->SetClientWidth(200);
  form->SetClientHeight(60);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  // The borderless panel fills the whole 200 x 60 client area with grey 225.
  panel->SetBounds(0, 0, 200, 60);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(RGB(225, 225, 225));
  auto* box = Make<TCheckBox>(log, "chk");
  auto* radio = Make<TRadioButton>(log, "radio");
  // Make placed them on the form; here they move onto the panel.
  for (TWinControl* control : {static_cast<TWinControl*>(box), static_cast<TWinControl*>(radio)}) {
    control->SetParent(panel);
    control->SetCaption("x");
  }
  box->SetBounds(8, 8, 180, 17);
  radio->SetBounds(8, 32, 180, 17);
  const QImage image = forms::host::RenderForm(form);
  // The box spans form x 8 to 187 and y 8 to 24, so x 150 is blank space right of the one-letter
  // caption, which must show the panel's grey.
  EXPECT_EQ(image.pixelColor(150, 16), QColor(225, 225, 225)) << "check box";
  EXPECT_EQ(image.pixelColor(150, 40), QColor(225, 225, 225)) << "radio button";
}

TEST_F(CheckBoxTest, ADisabledBoxShowsItsTextGrey) {
  std::vector<std::string> log;
  form->SetClientWidth(200);
  form->SetClientHeight(40);
  auto* box = Make<TCheckBox>(log, "chk");
  box->SetBounds(8, 8, 180, 17);
  box->SetCaption("WWWWWWWW");
  // The darkest pixel of the caption: black text while enabled, grey while disabled.
  auto darkest = [&] {
    const QImage image = forms::host::RenderForm(form);
    int least = 255;
    for (int x = 30; x < 180; ++x) {
      // value() is the HSV brightness, 0 for black, so least ends as the darkest pixel in the
      // scanned area.
      for (int y = 8; y < 25; ++y) least = std::min(least, image.pixelColor(x, y).value());
    }
    return least;
  };
  EXPECT_EQ(darkest(), 0);
  box->SetEnabled(false);
  // Above 64 means no pixel is near black once disabled.
  EXPECT_GT(darkest(), 64);
}

}  // namespace
