// The bilingual controls: the German text is shown, the English one only stored; OnDown of the
// speed button comes after the button went down, after OnClick for a click.
#include <memory>

#include "controls/bilingual.h"
#include "controls_fixture.h"

namespace {

using namespace forms;
using namespace controls;

class BilingualTest : public zelto::test::ControlsTest {};

// Each bilingual kind, created on a form and given texts through one interface.
struct Kind {
  // The std::function fields hide each control's own type, so one loop can run the same steps over
  // all six kinds; className is checked against ClassName() to show the right type was built.
  const char* className;
  std::function<TControl*(TForm*)> create;
  std::function<void(TControl*, const std::string&)> setEnglish;
  std::function<void(TControl*, const std::string&)> setGerman;
  std::function<std::string(TControl*)> english;
  std::function<std::string(TControl*)> german;
};

// The lambdas cast the TControl* back to T, which matches only controls made by this Kind's own
// create.
template <typename T>
Kind KindOf(const char* name) {
  return {name,
          [](TForm* form) {
            // The form is both owner and parent, so the control lives with the form and sits on
            // it.
            auto* c = new T(form);
            c->SetParent(form);
            return c;
          },
          [](TControl* c, const std::string& t) { static_cast<T*>(c)->SetCaptionEnglish(t); },
          [](TControl* c, const std::string& t) { static_cast<T*>(c)->SetCaptionGerman(t); },
          [](TControl* c) { return static_cast<T*>(c)->CaptionEnglish(); },
          [](TControl* c) { return static_cast<T*>(c)->CaptionGerman(); }};
}

const std::vector<Kind>& Kinds() {
  // Built once on the first call and shared by every test that loops over the kinds.
  static const std::vector<Kind> kinds = {
      KindOf<TExtLabel>("TExtLabel"),           KindOf<TExtButton>("TExtButton"),
      KindOf<TExtCheckBox>("TExtCheckBox"),     KindOf<TExtRadioButton>("TExtRadioButton"),
      KindOf<TExtGroupBox>("TExtGroupBox"),     KindOf<TExtSpeedButton>("TExtSpeedButton"),
  };
  return kinds;
}

TEST_F(BilingualTest, DescriptionOrderLeavesTheGermanTextShown) {
  for (const Kind& kind : Kinds()) {
    TControl* control = nullptr;
    // Inside the description the caption is set first, then English, then German, all between
    // BeginLoading and EndLoading. Afterwards the German text is what Caption shows, and the
    // placeholder is gone.
    new zelto::test::DescribedForm([&](TForm* form) {
      control = kind.create(form);
      control->SetCaption("Platzhalter");
      kind.setEnglish(control, "Input");
      kind.setGerman(control, "Eingang");
    });
    EXPECT_STREQ(control->ClassName(), kind.className);
    EXPECT_EQ(control->Caption(), "Eingang") << kind.className;
    EXPECT_EQ(kind.english(control), "Input") << kind.className;
    EXPECT_EQ(kind.german(control), "Eingang") << kind.className;
  }
}

TEST_F(BilingualTest, TextsSetByCodeAndByCaption) {
  for (const Kind& kind : Kinds()) {
    TControl* control = kind.create(PlainForm());
    // A placeholder filled at run time shows its caption and stores nothing.
    control->SetCaption("1");
    EXPECT_EQ(control->Caption(), "1") << kind.className;
    EXPECT_EQ(kind.english(control), "");
    EXPECT_EQ(kind.german(control), "");

    // German is set before English: the caption follows the German text, and setting English
    // afterwards leaves the caption alone.
    kind.setGerman(control, "Stumm");
    kind.setEnglish(control, "Mute");
    EXPECT_EQ(control->Caption(), "Stumm") << kind.className;
    EXPECT_EQ(kind.english(control), "Mute");

    // A later SetCaption changes only what is shown; both stored texts keep their values.
    control->SetCaption("M");
    EXPECT_EQ(control->Caption(), "M") << kind.className;
    EXPECT_EQ(kind.german(control), "Stumm");
    EXPECT_EQ(kind.english(control), "Mute");

    // Clearing the German text clears the shown caption as well.
    kind.setGerman(control, "");
    EXPECT_EQ(control->Caption(), "") << kind.className;
  }
}

TEST_F(BilingualTest, SpeedButtonHints) {
  auto* button = new TExtSpeedButton(PlainForm());
  // Hints follow the same rule as captions: German is shown as Hint, English is only stored, and
  // SetHint changes only what is shown.
  button->SetHintGerman("Kanal stumm schalten");
  button->SetHintEnglish("Mute channel");
  EXPECT_EQ(button->Hint(), "Kanal stumm schalten");
  EXPECT_EQ(button->HintEnglish(), "Mute channel");
  button->SetHint("anders");
  EXPECT_EQ(button->HintGerman(), "Kanal stumm schalten");
  EXPECT_EQ(button->Hint(), "anders");
}

// A speed button on a form that records its events in order.
class SpeedButtonTest : public BilingualTest {
 protected:
  TExtSpeedButton* MakeButton(int groupIndex, bool allowAllUp, bool down) {
    TForm* form = PlainForm();
    auto* button = new TExtSpeedButton(form);
    button->SetParent(form);
    button->SetBounds(10, 10, 20, 16);
    button->SetGroupIndex(groupIndex);
    button->SetAllowAllUp(allowAllUp);
    // SetDown runs before OnClick and OnDown are assigned, so reaching the starting state records
    // no events.
    button->SetDown(down);
    button->OnClick = [this](TObject*) { events.push_back("click"); };
    button->OnDown = [this](TObject* sender) {
      // Checks that OnDown sees the button already down when it runs.
      EXPECT_TRUE(static_cast<TExtSpeedButton*>(sender)->Down());
      events.push_back("down");
    };
    return button;
  }
  std::vector<std::string> events;
};

TEST_F(SpeedButtonTest, SetDownRunsOnDownOnlyWhenTheButtonWentDown) {
  struct Case {
    int groupIndex;
    bool allowAllUp, down, value;
    std::vector<std::string> events;
    bool downAfter;
  } cases[] = {
      {1, true, false, true, {"down"}, true},
      {1, true, true, true, {}, true},      // already down
      {1, true, true, false, {}, false},    // going up never runs OnDown
      {1, false, true, false, {}, true},    // refused without AllowAllUp
      {0, false, false, true, {}, false},   // without a group the button is never down
  };
  // Each case gets a fresh button on a fresh form, so no state carries over between cases.
  for (const Case& c : cases) {
    TExtSpeedButton* button = MakeButton(c.groupIndex, c.allowAllUp, c.down);
    events.clear();
    button->SetDown(c.value);
    EXPECT_EQ(events, c.events) << c.groupIndex << c.allowAllUp << c.down << c.value;
    EXPECT_EQ(button->Down(), c.downAfter);
  }
}

// In a click, OnClick comes first and OnDown follows it, and OnDown runs only when the click took
// the button down.
TEST_F(SpeedButtonTest, ClickRunsOnDownAfterOnClick) {
  struct Case {
    int groupIndex;
    bool allowAllUp, down;
    std::vector<std::string> events;
  } cases[] = {
      {1, true, false, {"click", "down"}},
      {1, true, true, {"click"}},   // goes up
      {1, false, true, {"click"}},  // stays down
      {0, false, false, {"click"}},
  };
  for (const Case& c : cases) {
    TExtSpeedButton* button = MakeButton(c.groupIndex, c.allowAllUp, c.down);
    events.clear();
    host::SimulateClick(button);
    EXPECT_EQ(events, c.events) << c.groupIndex << c.allowAllUp << c.down;
  }
}

TEST_F(SpeedButtonTest, ReleaseOutsideChangesNothing) {
  TExtSpeedButton* button = MakeButton(1, true, false);
  // The press lands inside the 20-wide button, but the drag and release at x = 60 are outside it,
  // so no click happens and the button stays up.
  host::SimulateMouse(button, host::MouseAction::Press, mbLeft, 5, 5);
  host::SimulateMouse(button, host::MouseAction::Move, mbLeft, 60, 5, ssLeft);
  host::SimulateMouse(button, host::MouseAction::Release, mbLeft, 60, 5);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(button->Down());
}

TEST_F(SpeedButtonTest, GoingDownReleasesTheGroupWithoutTheirOnDown) {
  // first starts down in group 3, so first->SetDown(true) is the already-down case and runs
  // nothing.
  TExtSpeedButton* first = MakeButton(3, false, true);
  auto* second = new TExtSpeedButton(first->Owner());
  second->SetParent(first->Parent());
  second->SetGroupIndex(3);
  int secondDowns = 0;
  second->OnDown = [&](TObject*) { ++secondDowns; };
  first->SetDown(true);
  // second going down releases first, which is in the same group; first's OnClick and OnDown stay
  // silent, and events stays empty.
  second->SetDown(true);
  EXPECT_EQ(secondDowns, 1);
  EXPECT_FALSE(first->Down());
  EXPECT_TRUE(events.empty());
}

}  // namespace
