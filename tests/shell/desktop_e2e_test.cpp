// The mixer manager on a real desktop: a virtual X display with the window manager openbox and the
// system tray trayer, used with the mouse as a user would (xdotool). Where the desktop cannot be
// started, each test says why and is skipped.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "support/automated_program.h"
#include "support/host_programs.h"
#include "support/temp_host.h"
#include "support/virtual_desktop.h"

namespace shell {
namespace {

using zelto::test::AutomatedProgram;
using zelto::test::DesktopWindow;
using zelto::test::RunProgram;
using zelto::test::ScreenRect;
using zelto::test::VirtualDesktop;
using zelto::test::WaitFor;

int CenterX(const ScreenRect& r) { return r.x + r.width / 2; }
int CenterY(const ScreenRect& r) { return r.y + r.height / 2; }

// The manager, on two cards, on a desktop of its own.
class DesktopTest : public zelto::test::HostTest {
 protected:
  explicit DesktopTest(VirtualDesktop::Tray tray) : tray_(tray) {}

  void SetUp() override {
    desktop = std::make_unique<VirtualDesktop>(host.Root(), tray_);
    if (!desktop->Ready()) {
      std::cerr << "\n*** SKIPPED: no real desktop for this test: " << desktop->Problem() << " ***\n\n";
      GTEST_SKIP() << "no real desktop: " << desktop->Problem();
    }
    ASSERT_EQ(RunProgram("vcard", {"install", "--cards", "2"}), 0);
    service = std::make_unique<zelto::test::RunningCardService>();
    ASSERT_TRUE(service->Started());
    // No session bus: Qt uses the X tray protocol, as the tray here speaks it.
    manager = std::make_unique<AutomatedProgram>(
        "zelto95", host.Root(),
        std::vector<std::string>{"DISPLAY=" + desktop->Display(), "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS="});
    ASSERT_TRUE(WaitFor([&] { return !Icons().isEmpty(); })) << "the manager shows no notification icon";
  }

  QJsonArray Icons() { return manager->Request({{"op", "tray"}}).value("icons").toArray(); }

  QJsonObject Window(const QString& name) {
    for (const QJsonValue& window : manager->Windows()) {
      if (window.toObject().value("name").toString() == name) return window.toObject();
    }
    return {};
  }

  // The form's window on the display, found by its caption.
  std::optional<DesktopWindow> OnScreen(const QString& form) {
    const std::string caption = Window(form).value("caption").toString().toStdString();
    return desktop->WindowOf(manager->Pid(), caption);
  }

  // Shows the control window (the icon's double click, without the mouse) and answers it on the display.
  std::optional<DesktopWindow> ShowControlWindow() {
    manager->Request({{"op", "tray"}, {"event", "dblclick"}});
    std::optional<DesktopWindow> shown;
    WaitFor([&] { return (shown = OnScreen("MixControlWnd")).has_value(); });
    return shown;
  }

  // Opens a window through its box in the control window and answers it on the display.
  std::optional<DesktopWindow> OpenThrough(const QString& box, const QString& form) {
    manager->Request({{"op", "click"}, {"window", "MixControlWnd"}, {"control", box}});
    std::optional<DesktopWindow> shown;
    WaitFor([&] { return (shown = OnScreen(form)).has_value(); });
    return shown;
  }

  // Declared in this order so that the manager ends before the card service and the desktop.
  std::unique_ptr<VirtualDesktop> desktop;
  std::unique_ptr<zelto::test::RunningCardService> service;
  std::unique_ptr<AutomatedProgram> manager;

 private:
  VirtualDesktop::Tray tray_;
};

class TrayDesktopTest : public DesktopTest {
 protected:
  TrayDesktopTest() : DesktopTest(VirtualDesktop::Tray::Running) {}

  // The manager's window embedded in the tray's panel: its notification icon.
  std::optional<DesktopWindow> IconInTray() {
    const std::optional<ScreenRect> panel = desktop->TrayPanel();
    if (!panel) return std::nullopt;
    for (const DesktopWindow& window : desktop->WindowsOf(manager->Pid())) {
      if (panel->Contains(window.rect)) return window;
    }
    return std::nullopt;
  }
};

class TraylessDesktopTest : public DesktopTest {
 protected:
  TraylessDesktopTest() : DesktopTest(VirtualDesktop::Tray::Absent) {}
};

TEST_F(TrayDesktopTest, TheIconSitsInTheTrayShowsItsTipAndItsDoubleClickShowsTheControlWindow) {
  std::optional<DesktopWindow> icon;
  ASSERT_TRUE(WaitFor([&] { return (icon = IconInTray()).has_value(); })) << "no window of the manager in the tray";
  EXPECT_EQ(manager->Request({{"op", "tray"}}).value("area").toString().toStdString(), "tray");
  EXPECT_FALSE(desktop->WindowOf(manager->Pid(), "Notification area").has_value());

  ASSERT_TRUE(desktop->MoveMouse(CenterX(icon->rect), CenterY(icon->rect)));
  std::string tip;
  EXPECT_TRUE(WaitFor([&] {
    tip = manager->Request({{"op", "tray"}}).value("shownTip").toString().toStdString();
    return tip == "Einstellungen für Zelto";
  })) << "the tip shown over the icon: \"" << tip << "\"";

  EXPECT_FALSE(Window("MixControlWnd").value("visible").toBool());
  ASSERT_TRUE(desktop->Click(1, 2));
  EXPECT_TRUE(WaitFor([&] { return OnScreen("MixControlWnd").has_value(); }))
      << "the double click on the icon shows no control window";
  EXPECT_TRUE(Window("MixControlWnd").value("visible").toBool());
}

TEST_F(TrayDesktopTest, ClosingTheControlWindowByItsTitleBarHidesItAndTheIconStays) {
  const std::optional<DesktopWindow> control = ShowControlWindow();
  ASSERT_TRUE(control.has_value());
  const std::optional<zelto::test::FrameExtents> frame = desktop->FrameOf(control->id);
  ASSERT_TRUE(frame.has_value()) << "the window manager put no frame around the control window";

  // The close button is the title bar's last, at its right end.
  const ScreenRect& r = control->rect;
  ASSERT_TRUE(desktop->MoveMouse(r.x + r.width + frame->right - frame->top / 2, r.y - frame->top / 2));
  ASSERT_TRUE(desktop->Click(1));

  EXPECT_TRUE(WaitFor([&] { return !OnScreen("MixControlWnd").has_value(); })) << "the control window still shows";
  EXPECT_FALSE(Window("MixControlWnd").value("visible").toBool());
  EXPECT_EQ(Icons().size(), 1);
  EXPECT_TRUE(IconInTray().has_value());
  EXPECT_FALSE(manager->WaitForExit(std::chrono::milliseconds(200)).has_value()) << "the manager ended";
}

// The title bar of each kind of window: the boxes the program asks the window manager for (the
// Motif hints: functions and decorations) follow the form's border icons, and the window manager
// lets the window be maximised and resized only where the form can be. (Openbox offers minimising
// to every framed window whatever the hints say; the test desktop's title layout draws no button
// for what a window cannot do.)
struct TitleBarCase {
  const char* form;
  const char* box;  // the control window's box that opens it, or null for the control window
  bool minimize, maximize, resize;
};

// _MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x2e, 0x3e, 0x0, 0x0: flags, functions, decorations.
struct MotifHints {
  unsigned flags = 0, functions = 0, decorations = 0;
};

std::optional<MotifHints> MotifHintsOf(const std::string& property) {
  const size_t equals = property.find('=');
  MotifHints hints;
  if (equals == std::string::npos ||
      std::sscanf(property.c_str() + equals + 1, " %x, %x, %x", &hints.flags, &hints.functions, &hints.decorations) != 3) {
    return std::nullopt;
  }
  return hints;
}

TEST_F(TrayDesktopTest, TitleBarsOfferOnlyTheButtonsTheFormsBorderIconsName) {
  constexpr unsigned kFunctionMinimize = 0x8, kFunctionMaximize = 0x10, kFunctionClose = 0x20;
  constexpr unsigned kDecorMinimize = 0x20, kDecorMaximize = 0x40;
  const TitleBarCase cases[] = {
      {"MixControlWnd", nullptr, true, false, false},          // a single border, system menu and minimise box
      {"frmWaveLevel", "chkAnalogOutputs", true, true, true},  // a sizeable window with all boxes
      {"dlgConfig", "chkSettings", false, false, false},       // a dialog border: the close button only
  };
  ASSERT_TRUE(ShowControlWindow().has_value());
  for (const TitleBarCase& c : cases) {
    SCOPED_TRACE(c.form);
    const std::optional<DesktopWindow> window = c.box == nullptr ? OnScreen(c.form) : OpenThrough(c.box, c.form);
    ASSERT_TRUE(window.has_value()) << "the window does not show";
    const std::string motif = desktop->Property(window->id, "_MOTIF_WM_HINTS");
    const std::optional<MotifHints> hints = MotifHintsOf(motif);
    ASSERT_TRUE(hints.has_value()) << motif;
    EXPECT_EQ((hints->functions & kFunctionMinimize) != 0, c.minimize) << motif;
    EXPECT_EQ((hints->decorations & kDecorMinimize) != 0, c.minimize) << motif;
    EXPECT_EQ((hints->functions & kFunctionMaximize) != 0, c.maximize) << motif;
    EXPECT_EQ((hints->decorations & kDecorMaximize) != 0, c.maximize) << motif;
    EXPECT_NE(hints->functions & kFunctionClose, 0u) << motif;

    std::string actions;
    ASSERT_TRUE(WaitFor([&] { return !(actions = desktop->Property(window->id, "_NET_WM_ALLOWED_ACTIONS")).empty(); }));
    auto allows = [&](const char* action) { return actions.find(action) != std::string::npos; };
    EXPECT_TRUE(allows("_NET_WM_ACTION_CLOSE")) << actions;
    EXPECT_EQ(allows("_NET_WM_ACTION_MAXIMIZE_HORZ"), c.maximize) << actions;
    EXPECT_EQ(allows("_NET_WM_ACTION_RESIZE"), c.resize) << actions;
  }
}

TEST_F(TrayDesktopTest, TheWindowManagerStopsAMixerWindowsResizeAtItsLimits) {
  ASSERT_TRUE(ShowControlWindow().has_value());
  const std::optional<DesktopWindow> outputs = OpenThrough("chkAnalogOutputs", "frmWaveLevel");
  ASSERT_TRUE(outputs.has_value());
  const int height = outputs->rect.height;
  // The window manager has taken the window in when it says what the user may do with it.
  ASSERT_TRUE(WaitFor([&] {
    return desktop->Property(outputs->id, "_NET_WM_ALLOWED_ACTIONS").find("_NET_WM_ACTION_RESIZE") != std::string::npos;
  }));
  // Two cards: the analog output window is 174 to 331 + 315 wide, and 470 high, frame included
  // (4 on each side, and the caption of 19).
  struct {
    int dx, dy, width;
  } drags[] = {{+600, +80, 646 - 8}, {-600, -80, 174 - 8}};
  // Each drag takes the window's size with Alt and the right button from inside its lower right
  // quarter, far past a limit, and looks at the size while the button is still down.
  for (const auto& drag : drags) {
    SCOPED_TRACE(drag.dx);
    const std::optional<ScreenRect> start = desktop->Geometry(outputs->id);
    ASSERT_TRUE(start.has_value());
    const int x = start->x + start->width * 3 / 4, y = start->y + start->height * 3 / 4;
    std::optional<ScreenRect> during;
    bool stopped = false;
    // Under load the window manager can miss a whole gesture (the window stays as it was); a user
    // would simply take the corner again, and so does the test, at most three times.
    for (int attempt = 1; attempt <= 3 && !stopped; ++attempt) {
      ASSERT_TRUE(desktop->MoveMouse(x, y));
      ASSERT_TRUE(desktop->PressKey("alt"));
      ASSERT_TRUE(desktop->PressButton(3));
      EXPECT_TRUE(desktop->MoveMouse(x + drag.dx / 10, y + drag.dy / 10));
      EXPECT_TRUE(desktop->MoveMouse(std::max(0, x + drag.dx), std::max(0, y + drag.dy)));
      stopped = WaitFor([&] {
        during = desktop->Geometry(outputs->id);
        return during && during->width == drag.width;
      });
      desktop->ReleaseButton(3);
      desktop->ReleaseKey("alt");
      if (during && during->width != start->width) break;  // the gesture was taken: no second try
    }
    ASSERT_TRUE(during.has_value());
    EXPECT_TRUE(stopped) << "while dragging: " << during->width << " wide";
    EXPECT_EQ(during->height, height) << "while dragging";
    std::optional<ScreenRect> after;
    EXPECT_TRUE(WaitFor([&] {
      after = desktop->Geometry(outputs->id);
      return after && after->width == drag.width && after->height == height;
    })) << "after the drag: " << (after ? after->width : 0) << " x " << (after ? after->height : 0);
    const QJsonObject form = Window("frmWaveLevel");
    EXPECT_EQ(form.value("clientWidth").toInt(), drag.width);
    EXPECT_EQ(form.value("clientHeight").toInt(), height);
  }
}

TEST_F(TraylessDesktopTest, WithoutATrayTheHostsNotificationAreaWindowHoldsTheIcon) {
  EXPECT_EQ(manager->Request({{"op", "tray"}}).value("area").toString().toStdString(), "window");
  std::optional<DesktopWindow> strip;
  ASSERT_TRUE(WaitFor([&] { return (strip = desktop->WindowOf(manager->Pid(), "Notification area")).has_value(); }));
  // In the screen's lower right corner, as a taskbar's notification area.
  const std::optional<ScreenRect> screen = desktop->Screen();
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(strip->rect.x + strip->rect.width, screen->width);
  EXPECT_EQ(strip->rect.y + strip->rect.height, screen->height);

  ASSERT_TRUE(desktop->MoveMouse(CenterX(strip->rect), CenterY(strip->rect)));
  ASSERT_TRUE(desktop->Click(1, 2));
  EXPECT_TRUE(WaitFor([&] { return OnScreen("MixControlWnd").has_value(); }))
      << "the double click on the icon shows no control window";
}

}  // namespace
}  // namespace shell
