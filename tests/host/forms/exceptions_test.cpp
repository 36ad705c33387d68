// Exceptions that escape event handlers are reported where the host dispatches the event: the
// silent abort is dropped, any other shown with the error icon, its message and the title.
#include <QCoreApplication>

#include <utility>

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

// A raising OnResize is reported like any other handler and never breaks off the layout that ran
// it: the aligned siblings still get their places, and later size changes lay out again.
TEST_F(ExceptionsTest, RaisingResizeHandlerNeitherEscapesNorFreezesTheLayout) {
  auto* f = new TForm(nullptr);
  f->SetBounds(0, 0, 200, 150);
  auto* top = new TPanel(f);
  top->SetParent(f);
  top->SetHeight(30);
  top->SetAlign(alTop);
  auto* rest = new TPanel(f);
  rest->SetParent(f);
  rest->SetAlign(alClient);
  top->OnResize = [](TObject*) { throw win::EConvertError("'x' is not a valid integer value"); };
  EXPECT_NO_THROW(f->SetClientWidth(300));
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(rest->Width(), 300);
  top->OnResize = nullptr;
  f->SetClientHeight(200);
  EXPECT_EQ(rest->Top(), 30);
  EXPECT_EQ(rest->Height(), 170);
}

// A control whose font reaction raises while it takes its parent's font must not stay in the
// state "taking the parent's font": its own font change afterwards ends the inheritance.
TEST_F(ExceptionsTest, RaisingFontReactionLeavesFontInheritanceWorking) {
  struct Touchy : TCustomControl {
    using TCustomControl::TCustomControl;
    bool raiseOnce = true;
    void FontChanged() override {
      if (std::exchange(raiseOnce, false)) throw win::Exception("font refused");
    }
  };
  auto* f = new TForm(nullptr);
  auto* c = new Touchy(f);
  c->SetParent(f);
  EXPECT_THROW(f->Font()->SetSize(20), win::Exception);
  EXPECT_TRUE(c->ParentFont());
  c->Font()->SetSize(9);
  EXPECT_FALSE(c->ParentFont());
  f->Font()->SetSize(22);
  EXPECT_EQ(c->Font()->Size(), 9);
}

}  // namespace
