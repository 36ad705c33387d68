// Exceptions that escape event handlers are reported where the host dispatches the event: the
// silent abort is dropped, any other shown with the error icon, its message and the title.
#include <QCoreApplication>

#include "forms_fixture.h"

namespace {

using namespace forms;

class Thrower : public TForm {
 public:
  using TForm::TForm;
  std::function<void()> onUser;

 protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == win::WM_USER && onUser) {
      onUser();
      return;
    }
    TForm::WndProc(m);
  }
};

class ExceptionsTest : public zelto::test::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    Application()->SetTitle("ZELTO Manager");
  }
};

TEST_F(ExceptionsTest, EveryDispatchPathReportsOrDropsTheException) {
  struct Case {
    const char* path;
    bool silent;
  } cases[] = {{"posted", false}, {"posted", true},   {"sent", false},   {"click", false},
               {"click", true},   {"create", false}, {"create", true}, {"show", false}};
  for (const Case& c : cases) {
    boxes.clear();
    auto raise = [&c] {
      if (c.silent) throw win::EAbort();
      throw win::EConvertError("'x' is not a valid integer value");
    };
    std::string path = c.path;
    if (path == "create") {
      struct Created : TForm {
        Created(std::function<void()> r) : TForm(nullptr) {
          BeginLoading();
          OnCreate = [r](TObject*) { r(); };
          EndLoading();
        }
      };
      (new Created(raise))->Free();  // construction still completes
    } else {
      auto* f = new Thrower(nullptr);
      f->onUser = raise;
      if (path == "posted") {
        win::PostMessageA(f->Handle(), win::WM_USER, 0, 0);
        win::host::ProcessPendingMessages();
      } else if (path == "sent") {
        EXPECT_EQ(win::SendMessageA(f->Handle(), win::WM_USER, 0, 0), 0);
      } else if (path == "click") {
        auto* c2 = new TCustomControl(f);
        c2->SetBounds(0, 0, 10, 10);
        c2->SetParent(f);
        c2->OnClick = [raise](TObject*) { raise(); };
        forms::host::SimulateClick(c2);
      } else if (path == "show") {
        f->OnShow = [raise](TObject*) { raise(); };
        f->Show();
        EXPECT_TRUE(f->Visible());  // the form shows all the same
      }
      f->Free();
    }
    if (c.silent) {
      EXPECT_TRUE(boxes.empty()) << c.path;
    } else {
      ASSERT_EQ(boxes.size(), 1u) << c.path;
      EXPECT_EQ(boxes[0].text, "'x' is not a valid integer value") << c.path;
      EXPECT_EQ(boxes[0].caption, "ZELTO Manager") << c.path;
      EXPECT_EQ(boxes[0].icon, win::MB_ICONERROR) << c.path;
      EXPECT_EQ(boxes[0].buttons, (std::vector<std::string>{"OK"})) << c.path;
    }
  }
}

TEST_F(ExceptionsTest, PerformLetsTheExceptionPropagate) {
  auto* f = new Thrower(nullptr);
  f->onUser = [] { throw win::Exception("inside the product's own call"); };
  EXPECT_THROW(f->Perform(win::WM_USER, 0, 0), win::Exception);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
