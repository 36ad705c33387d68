// Forms: outer geometry with the nominal frame, size limits, show/hide/close and their events.
#include <QWidget>

#include "forms_fixture.h"

namespace {

using namespace forms;

// A form with size limits like the mixer windows: width between two bounds, fixed height.
class LimitedForm : public TForm {
 public:
  using TForm::TForm;
  // Counts WM_GETMINMAXINFO queries; the size-limit test expects it to rise on each resize,
  // whether by code or by the user.
  int asked = 0;
  bool limits = true;

 protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == win::WM_GETMINMAXINFO) {
      ++asked;
      if (limits) {
        auto* info = reinterpret_cast<win::MINMAXINFO*>(m.LParam);
        // Equal minimum and maximum heights fix the height at 300, while the width may range from
        // 174 to 330.
        info->ptMinTrackSize = {174, 300};
        info->ptMaxTrackSize = {330, 300};
        // ptMaxSize and ptMaxPosition are what the maximised form takes: bounds (0, 0, 330, 300).
        info->ptMaxSize = {330, 300};
        info->ptMaxPosition = {0, 0};
      }
      // Returning here keeps TForm::WndProc from handling the message again and overwriting the
      // filled-in limits.
      m.Result = 0;
      return;
    }
    TForm::WndProc(m);
  }
};

class FormTest : public zelto::test::FormsTest {};

TEST_F(FormTest, OuterBoundsIncludeTheNominalFrameOfTheBorderStyle) {
  struct Case {
    TFormBorderStyle style;
    int dx, dy;  // outer minus client
  } cases[] = {{bsNone, 0, 0},       {bsSingle, 6, 25},     {bsSizeable, 8, 27},
               {bsDialog, 6, 25},    {bsToolWindow, 6, 22}, {bsSizeToolWin, 8, 24}};
  for (const Case& c : cases) {
    auto* f = new TForm(nullptr);
    f->SetBorderStyle(c.style);
    f->SetClientWidth(294);
    f->SetClientHeight(296);
    // For example, bsSizeable with a 294 x 296 client area gives outer bounds of 302 x 323, while
    // the Qt peer stays at the client size.
    EXPECT_EQ(f->Width(), 294 + c.dx) << c.style;
    EXPECT_EQ(f->Height(), 296 + c.dy) << c.style;
    EXPECT_EQ(f->Peer()->width(), 294) << c.style;
    EXPECT_EQ(f->Peer()->height(), 296) << c.style;
    f->Free();
  }
}

TEST_F(FormTest, SizeLimitsClampChangesByCodeAndByTheUser) {
  auto* f = new LimitedForm(nullptr);
  f->SetBounds(10, 10, 250, 300);
  f->Show();
  struct Case {
    const char* what;
    bool user;
    int width, height;
    int expectWidth, expectHeight;
  } cases[] = {
      {"code: inside", false, 200, 300, 200, 300},      {"code: too narrow", false, 100, 300, 174, 300},
      {"code: too wide and high", false, 999, 500, 330, 300}, {"user: too narrow", true, 50, 280, 174, 300},
      {"user: wider", true, 300, 273, 300, 300},        {"user: too wide", true, 900, 100, 330, 300},
  };
  // Without limits of its own a captioned window keeps the platform's smallest tracking size.
  auto* plain = new TForm(nullptr);
  plain->SetBounds(0, 0, 50, 10);
  // The requested 50 x 10 grows to 112 x 27, even though the form answers no limits of its own.
  EXPECT_EQ(plain->BoundsRect(), Bounds(0, 0, 112, 27));
  for (const Case& c : cases) {
    int before = f->asked;
    if (c.user) {
      // The user drags the frame: the window manager asks for a client size.
      forms::host::SimulateUserResize(f, c.width - 8, c.height - 27);
    } else {
      // For example, "code: too wide and high" asks for 999 x 500 and is clamped to 330 x 300.
      f->SetBounds(f->Left(), f->Top(), c.width, c.height);
    }
    EXPECT_GT(f->asked, before) << c.what;
    EXPECT_EQ(f->Width(), c.expectWidth) << c.what;
    EXPECT_EQ(f->Height(), c.expectHeight) << c.what;
    EXPECT_EQ(f->Peer()->width(), c.expectWidth - 8) << c.what;
    // The peer holds only the client area: outer size minus the 8 x 27 frame.
    EXPECT_EQ(f->Peer()->height(), c.expectHeight - 27) << c.what;
  }
  // The window manager learns the limits (as client sizes), so that a user's drag stops at them.
  EXPECT_EQ(f->Peer()->minimumSize(), QSize(174 - 8, 300 - 27));
  EXPECT_EQ(f->Peer()->maximumSize(), QSize(330 - 8, 300 - 27));
  // Maximising takes the maximised size and position the form answers.
  f->SetWindowState(wsMaximized);
  EXPECT_EQ(f->BoundsRect(), Bounds(0, 0, 330, 300));
  f->SetWindowState(wsNormal);
  // After leaving the maximised state the width is 330, the last clamped width from the "user: too
  // wide" case.
  EXPECT_EQ(f->Width(), 330);
}

TEST_F(FormTest, ShowHideAndTheirEvents) {
  auto* f = new TForm(nullptr);
  std::vector<std::string> log;
  // OnShow records the Visible state, which shows that Visible is already true by the time OnShow
  // runs.
  f->OnShow = [&](TObject*) { log.push_back(std::string("show, visible ") + (f->Visible() ? "yes" : "no")); };
  f->OnHide = [&](TObject*) { log.push_back("hide"); };
  EXPECT_FALSE(f->Visible());
  f->Show();
  f->Show();  // already visible: no second OnShow
  EXPECT_TRUE(f->Peer()->isVisible());
  f->Hide();
  EXPECT_FALSE(f->Peer()->isVisible());
  // Only one OnShow and one OnHide are logged, despite the second Show call.
  EXPECT_EQ(log, (std::vector<std::string>{"show, visible yes", "hide"}));
}

TEST_F(FormTest, CloseActions) {
  struct Case {
    TCloseAction action;
    bool visibleAfter;
    bool exists;
    TWindowState state;
  } cases[] = {{caNone, true, true, wsNormal},
               {caHide, false, true, wsNormal},
               {caMinimize, true, true, wsMinimized},
               {caFree, true, false, wsNormal}};
  for (const Case& c : cases) {
    auto* keep = new TForm(nullptr);  // the first form would be the main form of a program
    auto* f = new TForm(nullptr);
    // The handle is kept because after caFree the pointer f no longer names a live form;
    // FindForm(h) checks whether the form still exists.
    win::HWND h = f->Handle();
    bool destroyed = false;
    f->OnClose = [&](TObject*, TCloseAction& a) {
      EXPECT_EQ(a, caHide);  // the default
      a = c.action;
    };
    f->OnDestroy = [&](TObject*) { destroyed = true; };
    f->Show();
    f->Close();
    // caFree destroys the form only once the current message is done.
    EXPECT_FALSE(destroyed) << c.action;
    // Pumping runs the deferred destruction for caFree. caMinimize leaves the form visible but in
    // the wsMinimized state.
    win::host::ProcessPendingMessages();
    EXPECT_EQ(forms::host::FindForm(h) != nullptr, c.exists) << c.action;
    EXPECT_EQ(destroyed, !c.exists) << c.action;
    if (c.exists) {
      EXPECT_EQ(f->Visible(), c.visibleAfter) << c.action;
      EXPECT_EQ(f->WindowState(), c.state) << c.action;
      // Only the forms that survived are freed here; the keep form is freed on every iteration.
      f->Free();
    }
    keep->Free();
  }
}

TEST_F(FormTest, CloseQueryCanRefuseAndTitleBarCloseGoesThroughClose) {
  auto* f = new TForm(nullptr);
  bool allow = false;
  int closes = 0;
  f->OnCloseQuery = [&](TObject*, bool& can) { can = allow; };
  f->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  f->Show();
  // The simulated title-bar close asks OnCloseQuery first. While that refuses, the form stays
  // visible and OnClose does not run.
  forms::host::SimulateClose(f);
  EXPECT_TRUE(f->Visible());
  EXPECT_EQ(closes, 0);
  allow = true;
  forms::host::SimulateClose(f);
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(closes, 1);
}

TEST_F(FormTest, CentredOnTheScreenAtTheFirstShow) {
  auto* f = new TForm(nullptr);
  f->SetPosition(poScreenCenter);
  f->SetBounds(0, 0, 200, 100);
  f->Show();
  // The centre uses integer division of the free screen space.
  EXPECT_EQ(f->Left(), (Screen()->Width() - 200) / 2);
  EXPECT_EQ(f->Top(), (Screen()->Height() - 100) / 2);
  f->Hide();
  f->SetLeft(5);
  f->Show();
  // Centring happens only at the first show, so the Left set while the form was hidden is kept.
  EXPECT_EQ(f->Left(), 5);
}

TEST_F(FormTest, StayOnTopThroughSetWindowPosKeepsBoundsAndVisibility) {
  auto* f = new TForm(nullptr);
  f->SetBounds(20, 30, 200, 100);
  f->Show();
  const win::UINT flags = win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE;  // 0x13
  ASSERT_EQ(flags, 0x13u);
  EXPECT_TRUE(win::SetWindowPos(f->Handle(), win::HWND_TOPMOST, 0, 0, 0, 0, flags));
  // HWND_TOPMOST becomes Qt's stay-on-top hint. The checks below confirm that changing the hint
  // leaves the form visible and its bounds unchanged.
  EXPECT_TRUE(f->Peer()->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(f->Peer()->isVisible());
  EXPECT_EQ(f->BoundsRect(), Bounds(20, 30, 200, 100));
  EXPECT_TRUE(win::SetWindowPos(f->Handle(), win::HWND_NOTOPMOST, 0, 0, 0, 0, flags));
  EXPECT_FALSE(f->Peer()->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(win::SetWindowPos(0x7FFFFFF0, win::HWND_TOPMOST, 0, 0, 0, 0, flags));
}

TEST_F(FormTest, OwnedFormsGoWithTheirOwnerAndAFormWorksUnshown) {
  auto* owner = new TForm(nullptr);
  auto* owned = new TForm(owner);
  win::HWND h = owned->Handle();
  bool destroyed = false;
  owned->OnDestroy = [&](TObject*) { destroyed = true; };
  // The owned form was never shown, yet it handles the message and answers 1.
  EXPECT_EQ(win::SendMessageA(h, win::WM_DEVICECHANGE, 0, 0), 1);  // never shown, still answers
  owner->Free();
  // Freeing the owner also destroys the owned form: its OnDestroy runs and its handle stops being
  // a window.
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(win::IsWindow(h));
}

TEST_F(FormTest, RendersToAnImageHeadless) {
  auto* f = new TForm(nullptr);
  f->SetBorderStyle(bsSingle);
  f->SetClientWidth(150);
  f->SetClientHeight(50);
  QImage image = forms::host::RenderForm(f);
  // The image covers only the 150 x 50 client area, without the bsSingle frame. Its inside is
  // painted in the button-face grey (192, 192, 192).
  ASSERT_EQ(image.size(), QSize(150, 50));
  EXPECT_EQ(QColor(image.pixel(50, 25)), QColor(192, 192, 192));
}

}  // namespace
