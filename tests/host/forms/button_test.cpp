// Push buttons: clicks, modal results, default and cancel buttons.
#include <QTimer>

#include "forms_fixture.h"

namespace {

using namespace forms;

// Each test gets a fresh form with an edit and three buttons; members initialise in declaration
// order, so form must stay above the Add calls.
class ButtonTest : public zelto::test::FormsTest {
 protected:
  TForm* form = new TForm(nullptr);
  // The edit takes the focus in key tests, so Enter and Escape reach the buttons only through the
  // form.
  TEdit* edit = Add<TEdit>();
  TButton* ok = AddButton("ok", mrOk);
  TButton* cancel = AddButton("cancel", mrCancel);
  TButton* apply = AddButton("apply", mrNone);
  std::vector<std::string> log;

  template <typename T>
  T* Add() {
    auto* c = new T(form);
    c->SetParent(form);
    return c;
  }
  TButton* AddButton(const std::string& name, TModalResult result) {
    auto* b = Add<TButton>();
    b->SetName(name);
    b->SetModalResult(result);
    b->OnClick = [this, name](TObject*) { log.push_back(name); };
    return b;
  }
  // Runs `action` once the modal loop is up and answers the modal result.
  int ModalWith(const std::function<void()>& action) {
    // A zero-delay timer runs action once ShowModal has entered its loop; every action passed here
    // ends with a click that sets a modal result, so the loop can close.
    QTimer::singleShot(0, [action] { action(); });
    return form->ShowModal();
  }
};

TEST_F(ButtonTest, ClickWithModalResultClosesTheModalFormWithIt) {
  EXPECT_EQ(ModalWith([this] { forms::host::SimulateClick(ok); }), mrOk);
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(log, (std::vector<std::string>{"ok"}));
}

TEST_F(ButtonTest, ButtonWithoutModalResultLeavesTheFormOpen) {
  int result = ModalWith([this] {
    forms::host::SimulateClick(apply);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->ModalResult(), mrNone);
    cancel->Click();  // from code, as the product may do
  });
  // Apply's click left the form open; cancel's click from code then closed it with mrCancel, and
  // both handlers logged.
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(log, (std::vector<std::string>{"apply", "cancel"}));
}

TEST_F(ButtonTest, DefaultButtonAnswersEnterAndCancelButtonEscape) {
  ok->SetDefault(true);
  cancel->SetCancel(true);
  struct Case {
    WORD key;
    int result;
    const char* clicked;
  };
  for (const Case& c : {Case{win::VK_RETURN, mrOk, "ok"}, Case{win::VK_ESCAPE, mrCancel, "cancel"}}) {
    log.clear();
    // Capturing c by reference holds because the action runs inside ShowModal, before this
    // iteration ends.
    int result = ModalWith([&] {
      edit->SetFocus();
      forms::host::SimulateKey(edit, c.key);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(log, (std::vector<std::string>{c.clicked}));
  }
}

// Show rather than ShowModal: each key is handled at once and no modal loop needs closing.
TEST_F(ButtonTest, DisabledOrHiddenDefaultButtonIgnoresEnter) {
  ok->SetDefault(true);
  form->Show();
  edit->SetFocus();
  forms::host::SimulateKey(edit, win::VK_RETURN);
  EXPECT_EQ(log, (std::vector<std::string>{"ok"}));
  log.clear();
  ok->SetEnabled(false);
  forms::host::SimulateKey(edit, win::VK_RETURN);
  // Re-enabled before hiding, so the third key tests the hidden state alone.
  ok->SetEnabled(true);
  ok->Hide();
  forms::host::SimulateKey(edit, win::VK_RETURN);
  EXPECT_TRUE(log.empty());
}

TEST_F(ButtonTest, SpaceBarOnTheButtonClicksIt) {
  form->Show();
  // Space goes to the button itself, not to the edit; apply has mrNone, so the form stays shown.
  forms::host::SimulateKey(apply, win::VK_SPACE);
  EXPECT_EQ(log, (std::vector<std::string>{"apply"}));
}

}  // namespace
