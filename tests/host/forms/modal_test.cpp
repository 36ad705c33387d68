// Modal forms: results, nested loops that unwind in order, default and cancel buttons.
#include "forms_fixture.h"

namespace {

using namespace forms;

// Runs steps posted to it, one per message, so a test can act while a modal loop runs.
class Driver : public TForm {
 public:
  using TForm::TForm;
  std::vector<std::function<void()>> steps;
  void Post(std::function<void()> step) {
    steps.push_back(std::move(step));
    win::PostMessageA(Handle(), win::WM_USER, steps.size() - 1, 0);
  }

 protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == win::WM_USER) {
      steps[m.WParam]();
      return;
    }
    TForm::WndProc(m);
  }
};

// A button stand-in: answers Enter when it is the default, Escape when it is the cancel button.
class DialogButton : public TCustomControl {
 public:
  DialogButton(TComponent* owner, bool isDefault, bool isCancel, int result)
      : TCustomControl(owner), default_(isDefault), cancel_(isCancel), result_(result) {}
  bool DialogKey(WORD key) override {
    if ((key == win::VK_RETURN && default_) || (key == win::VK_ESCAPE && cancel_)) {
      Click();
      return true;
    }
    return false;
  }

 protected:
  void Click() override {
    TCustomControl::Click();
    GetParentForm(this)->SetModalResult(result_);
  }

 private:
  bool default_, cancel_;
  int result_;
};

class ModalTest : public zelto::test::FormsTest {};

TEST_F(ModalTest, ShowModalReturnsTheResultAndHides) {
  auto* driver = new Driver(nullptr);
  auto* dialog = new TForm(nullptr);
  std::vector<std::string> log;
  dialog->OnShow = [&](TObject*) { log.push_back("show"); };
  dialog->OnClose = [&](TObject*, TCloseAction& a) {
    log.push_back("close " + std::to_string(dialog->ModalResult()));
    EXPECT_EQ(a, caHide);
  };
  driver->Post([&] {
    EXPECT_TRUE(dialog->Modal());
    dialog->SetModalResult(mrYes);
  });
  EXPECT_EQ(dialog->ShowModal(), mrYes);
  EXPECT_FALSE(dialog->Visible());
  EXPECT_FALSE(dialog->Modal());
  EXPECT_EQ(log, (std::vector<std::string>{"show", "close 6"}));
  // Close on a modal form answers Cancel; an OnClose that answers caNone keeps it open.
  int refusals = 1;
  dialog->OnClose = [&](TObject*, TCloseAction& a) {
    if (refusals-- > 0) a = caNone;
  };
  driver->Post([&] { dialog->Close(); });
  driver->Post([&] {
    EXPECT_TRUE(dialog->Visible());
    dialog->Close();
  });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_THROW(
      {
        dialog->Show();
        dialog->ShowModal();
      },
      EInvalidOperation);
}

TEST_F(ModalTest, NestedModalLoopsUnwindInOrder) {
  auto* driver = new Driver(nullptr);
  auto* outer = new TForm(nullptr);
  auto* inner = new TForm(nullptr);
  std::vector<std::string> log;
  driver->Post([&] {
    log.push_back("inner opens");
    log.push_back("inner returned " + std::to_string(inner->ShowModal()));
  });
  // While the inner loop runs, the outer form gets its result first; it may not return before
  // the inner loop has ended.
  driver->Post([&] { outer->SetModalResult(mrOk); });
  driver->Post([&] {
    log.push_back("inner result set");
    inner->SetModalResult(mrNo);
  });
  log.push_back("outer returned " + std::to_string(outer->ShowModal()));
  EXPECT_EQ(log, (std::vector<std::string>{"inner opens", "inner result set", "inner returned 7", "outer returned 1"}));
}

TEST_F(ModalTest, EnterAndEscapeReachTheDefaultAndCancelButtons) {
  struct Case {
    WORD key;
    int result;
  } cases[] = {{win::VK_RETURN, mrOk}, {win::VK_ESCAPE, mrCancel}};
  for (const Case& c : cases) {
    auto* driver = new Driver(nullptr);
    auto* dialog = new TForm(nullptr);
    auto* panel = new TCustomControl(dialog);
    panel->SetParent(dialog);
    auto* ok = new DialogButton(dialog, true, false, mrOk);
    ok->SetParent(panel);
    auto* cancel = new DialogButton(dialog, false, true, mrCancel);
    cancel->SetParent(dialog);
    driver->Post([&] { forms::host::SimulateKey(dialog, c.key); });
    EXPECT_EQ(dialog->ShowModal(), c.result) << c.key;
    dialog->Free();
    driver->Free();
  }
}

TEST_F(ModalTest, OtherKeysReachTheFocusedControlsHandlers) {
  auto* f = new TForm(nullptr);
  std::vector<int> keys;
  f->OnKeyUp = [&](TObject*, WORD& key, TShiftState) { keys.push_back(key); };
  forms::host::SimulateKey(f, win::VK_DELETE);
  forms::host::SimulateKey(f, win::VK_DOWN);
  EXPECT_EQ(keys, (std::vector<int>{46, 40}));
}

}  // namespace
