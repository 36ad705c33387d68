// Speed buttons: groups, all-up, clicks and releases outside, the pressed state.
#include "forms_fixture.h"

namespace {

using namespace forms;
using forms::host::MouseAction;

// Every button made here is 40 x 20 at the parent's origin, and its OnClick logs its name.
class SpeedButtonTest : public zelto::test::FormsTest {
 protected:
  TForm* form = new TForm(nullptr);
  std::vector<std::string> log;
  TSpeedButton* Make(const std::string& name, int group, TWinControl* parent = nullptr) {
    auto* b = new TSpeedButton(form);
    b->SetName(name);
    b->SetParent(parent != nullptr ? parent : form);
    b->SetBounds(0, 0, 40, 20);
    b->SetGroupIndex(group);
    b->OnClick = [this, name](TObject*) { log.push_back(name); };
    return b;
  }
  // The default point (5, 5) lies inside the 40 x 20 button.
  static void Press(TSpeedButton* b, int x = 5, int y = 5) { forms::host::SimulateMouse(b, MouseAction::Press, mbLeft, x, y); }
  static void Release(TSpeedButton* b, int x = 5, int y = 5) {
    forms::host::SimulateMouse(b, MouseAction::Release, mbLeft, x, y);
  }
};

TEST_F(SpeedButtonTest, GroupZeroNeverStaysDownAndAClickOnlyRunsOnClick) {
  auto* b = Make("b", 0);
  // A button in group 0 cannot be put down, even from code.
  b->SetDown(true);
  EXPECT_FALSE(b->Down());
  Press(b);
  // Holding the mouse shows the button as pressed, which is separate from its down state.
  EXPECT_TRUE(b->Pressed());
  Release(b);
  EXPECT_FALSE(b->Down());
  EXPECT_FALSE(b->Pressed());
  // The click ran OnClick once and left the button up.
  EXPECT_EQ(log, (std::vector<std::string>{"b"}));
}

TEST_F(SpeedButtonTest, SettingDownReleasesTheGroupInTheSameParentAndRunsNothing) {
  auto* a = Make("a", 1);
  auto* b = Make("b", 1);
  auto* c = Make("c", 2);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  auto* elsewhere = Make("elsewhere", 1, panel);
  elsewhere->SetDown(true);
  c->SetDown(true);
  // Putting b down afterwards releases a, which shares group 1 and the form as parent. It leaves
  // c, in group 2, and elsewhere, under the panel, alone.
  a->SetDown(true);
  b->SetDown(true);
  EXPECT_FALSE(a->Down());
  EXPECT_TRUE(b->Down());
  EXPECT_TRUE(c->Down());
  EXPECT_TRUE(elsewhere->Down());
  b->SetDown(false);  // refused: the group does not allow all up
  EXPECT_TRUE(b->Down());
  // Setting the down state from code never runs OnClick.
  EXPECT_TRUE(log.empty());
}

TEST_F(SpeedButtonTest, AllowAllUpIsSharedByTheGroupAndLetsTheLastButtonUp) {
  auto* a = Make("a", 1);
  auto* b = Make("b", 1);
  a->SetAllowAllUp(true);
  // The flag set on a is read back from b, so the whole group shares it.
  EXPECT_TRUE(b->AllowAllUp());
  b->SetDown(true);
  // With all up allowed, the only down button can be raised, leaving the group with none down.
  b->SetDown(false);
  EXPECT_FALSE(b->Down());
  EXPECT_TRUE(log.empty());
}

TEST_F(SpeedButtonTest, AClickTogglesByTheGroupRulesThenRunsOnClick) {
  struct Case {
    bool allowAllUp;
    bool startDown;
    bool endDown;
  };
  // The four cases are: all-up refused and b up, so b goes down; all-up refused and b down, so it
  // stays down; all-up allowed and b down, so it goes up; all-up allowed and b up, so it goes
  // down.
  for (const Case& c : {Case{false, false, true}, Case{false, true, true}, Case{true, true, false}, Case{true, false, true}}) {
    log.clear();
    auto* other = Make("other", 1);
    auto* b = Make("b", 1);
    b->SetAllowAllUp(c.allowAllUp);
    other->SetDown(true);
    b->SetDown(c.startDown);
    // downInHandler starts opposite to the expected end state, so a pass shows the handler ran and
    // saw the new state.
    bool downInHandler = !c.endDown;
    // This replaces the logging handler that Make installed.
    b->OnClick = [&](TObject*) { downInHandler = b->Down(); };
    Press(b);
    Release(b);
    EXPECT_EQ(b->Down(), c.endDown) << c.allowAllUp << c.startDown;
    EXPECT_EQ(downInHandler, c.endDown) << "OnClick runs after the toggle";
    // other was put down first. It is still down only if b was never down: b's click or b's
    // SetDown releases it.
    EXPECT_EQ(other->Down(), !c.endDown && !c.startDown);
    // Both buttons are freed so the next case starts with a group of two.
    b->Free();
    other->Free();
  }
}

TEST_F(SpeedButtonTest, ReleaseOutsideDoesNothing) {
  auto* b = Make("b", 1);
  Press(b);
  // x = 60 lies past the 40-pixel width. The move with the left button held drops the pressed
  // look, and moving back restores it.
  forms::host::SimulateMouse(b, MouseAction::Move, mbLeft, 60, 5, ssLeft);
  EXPECT_FALSE(b->Pressed()) << "the pointer left the button";
  forms::host::SimulateMouse(b, MouseAction::Move, mbLeft, 5, 5, ssLeft);
  EXPECT_TRUE(b->Pressed());
  // Releasing outside neither toggles the button nor clicks it.
  Release(b, 60, 5);
  EXPECT_FALSE(b->Down());
  EXPECT_FALSE(b->Pressed());
  EXPECT_TRUE(log.empty());
}

TEST_F(SpeedButtonTest, DisabledButtonIgnoresTheMouse) {
  auto* b = Make("b", 1);
  // While disabled, neither the press nor the release has any effect.
  b->SetEnabled(false);
  Press(b);
  Release(b);
  EXPECT_FALSE(b->Down());
  EXPECT_TRUE(log.empty());
}

TEST_F(SpeedButtonTest, AutomationSetsDownAsAUserClick) {
  auto* b = Make("b", 1);
  // Setting down through automation acts as a user click: the button goes down and OnClick logs
  // it.
  EXPECT_TRUE(b->AutomationSet("down", "true"));
  EXPECT_TRUE(b->Down());
  EXPECT_EQ(log, (std::vector<std::string>{"b"}));
  // Raising the only down button is refused as a user click would be, and a value that is not a
  // boolean is refused too.
  EXPECT_FALSE(b->AutomationSet("down", "false")) << "the group does not allow all up";
  EXPECT_FALSE(b->AutomationSet("down", "maybe"));
}

}  // namespace
