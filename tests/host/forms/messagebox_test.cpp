// Message boxes: buttons, icon, default button and answers from the flags; a real box runs a
// nested loop and is answered as the automation channel answers it.
#include "forms_fixture.h"

namespace {

using namespace forms;

// The tests use the fixture's `boxes` record of shown boxes and its `boxAnswer`. A box recorded in
// `boxes` returns without showing.
class MessageBoxTest : public zelto::test::FormsTest {};

TEST_F(MessageBoxTest, FlagsGiveButtonsIconAndDefault) {
  // Each case gives the flags and the buttons, icon and default button they must produce.
  struct Case {
    win::UINT flags;
    std::vector<std::string> buttons;
    win::UINT icon;
    int defaultButton;
  } cases[] = {
      {win::MB_OK | win::MB_ICONERROR, {"OK"}, win::MB_ICONERROR, win::IDOK},
      {win::MB_OKCANCEL | win::MB_ICONWARNING, {"OK", "Cancel"}, win::MB_ICONWARNING, win::IDOK},
      {win::MB_YESNO | win::MB_ICONQUESTION | win::MB_DEFBUTTON2, {"Yes", "No"}, win::MB_ICONQUESTION, win::IDNO},
      {win::MB_YESNOCANCEL | win::MB_ICONINFORMATION | win::MB_TASKMODAL, {"Yes", "No", "Cancel"},
       win::MB_ICONINFORMATION, win::IDYES},
  };
  // The last case's MB_TASKMODAL changes neither the buttons nor the default, which stays the
  // first button.
  for (const Case& c : cases) {
    boxes.clear();
    win::MessageBoxA(0, "Text\r\nsecond line", "Caption", c.flags);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].buttons, c.buttons) << c.flags;
    EXPECT_EQ(boxes[0].icon, c.icon) << c.flags;
    EXPECT_EQ(boxes[0].defaultButton, c.defaultButton) << c.flags;
    // The text's "\r\n" is recorded as "\n".
    EXPECT_EQ(boxes[0].text, "Text\nsecond line");
    EXPECT_EQ(boxes[0].caption, "Caption");
  }
  // A null caption gives the caption "Error".
  win::MessageBoxA(0, "x", nullptr, win::MB_OK);
  EXPECT_EQ(boxes.back().caption, "Error");
}

TEST_F(MessageBoxTest, RealBoxRunsANestedLoopAndTakesTheAnswer) {
  boxAnswer.reset();  // really show it
  // The WM_USER message is posted before MessageBoxA, so only the box's nested loop can dispatch
  // it. It then inspects and answers the box while it is open.
  struct Answerer : TForm {
    using TForm::TForm;
    std::vector<win::host::MessageBoxInfo> seen;
    void WndProc(TMessage& m) override {
      if (m.Msg == win::WM_USER) {
        seen = win::host::OpenMessageBoxes();
        // A Yes/No box has no OK button, so this answer fails and the box stays open.
        EXPECT_FALSE(win::host::AnswerTopMessageBox(win::IDOK));  // no such button
        // WParam carries the answer the test posted, which MessageBoxA must then return.
        EXPECT_TRUE(win::host::AnswerTopMessageBox(static_cast<int>(m.WParam)));
        return;
      }
      TForm::WndProc(m);
    }
  };
  auto* a = new Answerer(nullptr);
  for (int answer : {win::IDYES, win::IDNO}) {
    win::PostMessageA(a->Handle(), win::WM_USER, answer, 0);
    EXPECT_EQ(win::MessageBoxA(a->Handle(), "Neu starten?", "Zelto", win::MB_YESNO | win::MB_ICONQUESTION), answer);
    ASSERT_EQ(a->seen.size(), 1u);
    EXPECT_EQ(a->seen[0].text, "Neu starten?");
  }
  // Once both boxes are answered, none stays open, and answering with no box open fails.
  EXPECT_TRUE(win::host::OpenMessageBoxes().empty());
  EXPECT_FALSE(win::host::AnswerTopMessageBox(win::IDYES));
}

TEST_F(MessageBoxTest, ButtonNames) {
  EXPECT_EQ(win::host::ButtonIdFromName("Yes"), win::IDYES);
  // Names are matched without regard to case or a leading '&'. An unknown name gives 0.
  EXPECT_EQ(win::host::ButtonIdFromName("&no"), win::IDNO);
  EXPECT_EQ(win::host::ButtonIdFromName("CANCEL"), win::IDCANCEL);
  EXPECT_EQ(win::host::ButtonIdFromName("maybe"), 0);
}

}  // namespace
