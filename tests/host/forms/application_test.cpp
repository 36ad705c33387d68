// The application object: main form, run until it closes, activation events, title.
#include "forms_fixture.h"

namespace {

using namespace forms;

// A form that closes itself on WM_USER without handing that message to TForm::WndProc; every other
// message goes to the base handler.
class Closer : public TForm {
 public:
  using TForm::TForm;

 protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == win::WM_USER) {
      Close();
      return;
    }
    TForm::WndProc(m);
  }
};

class ApplicationTest : public zelto::test::FormsTest {};

TEST_F(ApplicationTest, RunShowsTheMainFormAndEndsWhenItCloses) {
  TApplication* app = Application();
  Closer* main = nullptr;
  TForm* second = nullptr;
  // The first form created becomes MainForm; later ones do not replace it, and the application
  // owns both.
  app->CreateForm(main);
  ASSERT_EQ(app->MainForm(), main);
  app->CreateForm(second);
  EXPECT_EQ(app->MainForm(), main);
  EXPECT_EQ(main->Owner(), app);
  // Posted before Run, the message waits in the queue, so Run's loop delivers it and closing the
  // main form ends Run.
  win::PostMessageA(main->Handle(), win::WM_USER, 0, 0);
  app->Run();
  EXPECT_TRUE(app->Terminated());
  EXPECT_TRUE(main->Visible());  // closing the main form ends the program, it does not hide it
  // Freeing the main form clears MainForm.
  main->Free();
  EXPECT_EQ(app->MainForm(), nullptr);
  second->Free();
  // Resets the terminated state Run left set.
  forms::host::ClearTerminated();
}

TEST_F(ApplicationTest, ActivationEventsOnlyOnChange) {
  std::vector<std::string> log;
  Application()->OnActivate = [&](TObject*) { log.push_back("activate"); };
  Application()->OnDeactivate = [&](TObject*) { log.push_back("deactivate"); };
  forms::host::SetApplicationActive(false);
  log.clear();  // that one depended on the state the program was in
  forms::host::SetApplicationActive(true);
  forms::host::SetApplicationActive(true);
  forms::host::SetApplicationActive(false);
  // The handlers capture the local log by reference, so they are removed before it goes out of
  // scope.
  Application()->OnActivate = nullptr;
  Application()->OnDeactivate = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"activate", "deactivate"}));
}

TEST_F(ApplicationTest, FormActivationEvents) {
  auto* a = new TForm(nullptr);
  auto* b = new TForm(nullptr);
  std::vector<std::string> log;
  a->OnActivate = [&](TObject*) { log.push_back("a+"); };
  a->OnDeactivate = [&](TObject*) { log.push_back("a-"); };
  b->OnActivate = [&](TObject*) { log.push_back("b+"); };
  forms::host::ActivateForm(a);
  forms::host::ActivateForm(b);
  // Activating b deactivates a before b's own activation.
  EXPECT_EQ(log, (std::vector<std::string>{"a+", "a-", "b+"}));
}

TEST_F(ApplicationTest, IconsLoadByName) {
  for (const char* name : {"MAINICON", "MIXERICON"}) {
    win::HICON icon = win::LoadIconA(0, name);
    ASSERT_NE(icon, 0u) << name;
    EXPECT_FALSE(win::host::IconImage(icon).isNull()) << name;
    EXPECT_TRUE(win::DestroyIcon(icon));
    // A second DestroyIcon on the same handle fails.
    EXPECT_FALSE(win::DestroyIcon(icon));
  }
  // An unknown name returns 0.
  EXPECT_EQ(win::LoadIconA(0, "NOSUCHICON"), 0u);
}

}  // namespace
