// The mixer manager on the desktops people use: its icon in a StatusNotifierItem tray (a real
// tray program on a private session bus), on X11 (a virtual X display with a window manager) and
// on Wayland (the compositor weston, headless), and the platform its programs take where both are
// there. The tray's click (Activate) opens the control window; its other gestures change nothing.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <string>
#include <vector>

#include "support/automated_program.h"
#include "support/host_programs.h"
#include "support/session_bus.h"
#include "support/status_notifier_tray.h"
#include "support/temp_host.h"
#include "support/virtual_desktop.h"
#include "support/wayland_compositor.h"

namespace shell {
namespace {

using zelto::test::AutomatedProgram;
using zelto::test::PrivateSessionBus;
using zelto::test::StatusNotifierTray;
using zelto::test::VirtualDesktop;
using zelto::test::WaitFor;
using zelto::test::WaylandCompositor;

enum class Display { X11, Wayland, Both };

std::string Describe(const testing::TestParamInfo<Display>& info) {
  switch (info.param) {
    case Display::X11: return "X11";
    case Display::Wayland: return "Wayland";
    case Display::Both: return "XWaylandBesideWayland";
  }
  return "";
}

// A desktop with a StatusNotifierItem tray and the manager on one card, on the display the
// parameter names. Nothing sets QT_QPA_PLATFORM: the program chooses as on a user's desktop.
class DesktopManagerTest : public zelto::test::HostTest, public testing::WithParamInterface<Display> {
 protected:
  void SetUp() override {
    bus = std::make_unique<PrivateSessionBus>(host.Root());
    ASSERT_TRUE(bus->Ready()) << bus->Problem();
    tray = std::make_unique<StatusNotifierTray>(bus->Address());
    ASSERT_TRUE(tray->Ready()) << tray->Problem();
    if (GetParam() != Display::Wayland) {
      desktop = std::make_unique<VirtualDesktop>(host.Root(), VirtualDesktop::Tray::Absent);
      ASSERT_TRUE(desktop->Ready()) << desktop->Problem();
    }
    if (GetParam() != Display::X11) {
      compositor = std::make_unique<WaylandCompositor>(host.Root());
      ASSERT_TRUE(compositor->Ready()) << compositor->Problem();
    }
    const std::vector<std::string> environment = {
        "DBUS_SESSION_BUS_ADDRESS=" + bus->Address(), "QT_QPA_PLATFORM=",
        "DISPLAY=" + (desktop ? desktop->Display() : std::string()),
        "WAYLAND_DISPLAY=" + (compositor ? compositor->WaylandDisplay() : std::string())};
    ASSERT_EQ(zelto::test::RunProgram("vcard", {"install", "--cards", "1"}), 0);
    service = std::make_unique<zelto::test::RunningCardService>();
    ASSERT_TRUE(service->Started());
    manager = std::make_unique<AutomatedProgram>("zelto95", host.Root(), environment);
    ASSERT_TRUE(WaitFor([&] { return !TrayAnswer().value("icons").toArray().isEmpty(); }))
        << "the manager shows no notification icon";
  }

  QJsonObject TrayAnswer() { return manager->Request({{"op", "tray"}}); }

  bool ControlWindowShown() { return manager->Shown("MixControlWnd"); }

  std::unique_ptr<PrivateSessionBus> bus;
  std::unique_ptr<StatusNotifierTray> tray;
  std::unique_ptr<VirtualDesktop> desktop;
  std::unique_ptr<WaylandCompositor> compositor;
  std::unique_ptr<zelto::test::RunningCardService> service;
  std::unique_ptr<AutomatedProgram> manager;
};

TEST_P(DesktopManagerTest, TheTraysClickOpensTheControlWindowAndItsOtherGesturesDoNothing) {
  const QJsonObject answer = TrayAnswer();
  const char* platform = GetParam() == Display::Wayland ? "wayland" : "xcb";
  EXPECT_EQ(answer.value("platform").toString(), platform);
  ASSERT_EQ(answer.value("area").toString(), "statusnotifier");
  const std::string item = answer.value("icons")[0].toObject().value("statusNotifierService").toString().toStdString();
  ASSERT_FALSE(item.empty());
  ASSERT_TRUE(WaitFor([&] { return tray->Items() == std::vector<std::string>{item}; })) << "not in the tray: " << item;

  const QJsonObject look = tray->Properties(item);
  EXPECT_EQ(look.value("Id").toString(), "zelto95");
  EXPECT_EQ(look.value("Category").toString(), "Hardware");
  EXPECT_EQ(look.value("Title").toString(), "ZELTO Manager");
  EXPECT_EQ(look.value("ToolTipTitle").toString(), QString::fromUtf8("Einstellungen für Zelto"));
  EXPECT_FALSE(look.value("IconSizes").toArray().isEmpty());

  for (const char* ignored : {"ContextMenu", "SecondaryActivate", "Scroll"}) {
    EXPECT_TRUE(tray->Send(item, ignored)) << ignored;
    EXPECT_FALSE(ControlWindowShown()) << ignored << " showed the control window";
  }
  EXPECT_TRUE(tray->Send(item, "Activate"));
  EXPECT_TRUE(WaitFor([&] { return ControlWindowShown(); })) << "the tray's click shows no control window";
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopManagerTest, testing::Values(Display::X11, Display::Wayland, Display::Both),
                         Describe);

// Where XWayland stands beside the compositor the programs take X11, where a window can be placed:
// a mixer window moved, closed and opened again comes back where it was.
using XWaylandManagerTest = DesktopManagerTest;

TEST_P(XWaylandManagerTest, AMixerWindowComesBackWhereItsUserLeftIt) {
  ASSERT_EQ(TrayAnswer().value("platform").toString(), "xcb");
  manager->Request({{"op", "tray"}, {"event", "dblclick"}});
  ASSERT_TRUE(WaitFor([&] { return ControlWindowShown(); }));
  auto openOutputs = [&] {
    manager->Request({{"op", "click"}, {"window", "MixControlWnd"}, {"control", "chkAnalogOutputs"}});
    std::optional<zelto::test::DesktopWindow> shown;
    WaitFor([&] { return (shown = desktop->WindowOf(manager->Pid(), "Analog Outputs")).has_value(); });
    return shown;
  };
  const std::optional<zelto::test::DesktopWindow> first = openOutputs();
  ASSERT_TRUE(first.has_value()) << "the analog output window does not show on the display";
  manager->Request({{"op", "move"}, {"window", "frmWaveLevel"}, {"left", first->rect.x + 117}, {"top", first->rect.y + 43}});
  std::optional<zelto::test::DesktopWindow> moved;
  ASSERT_TRUE(WaitFor([&] {
    moved = desktop->WindowOf(manager->Pid(), "Analog Outputs");
    return moved && moved->rect.x != first->rect.x && moved->rect.y != first->rect.y;
  })) << "the window did not move";
  manager->Request({{"op", "close"}, {"window", "frmWaveLevel"}});
  ASSERT_TRUE(WaitFor([&] { return !desktop->WindowOf(manager->Pid(), "Analog Outputs").has_value(); }));

  const std::optional<zelto::test::DesktopWindow> again = openOutputs();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->rect.x, moved->rect.x);
  EXPECT_EQ(again->rect.y, moved->rect.y);
}

INSTANTIATE_TEST_SUITE_P(Desktops, XWaylandManagerTest, testing::Values(Display::Both), Describe);

// A Wayland desktop without a StatusNotifierItem tray: the icon sits in the host's own
// notification-area window, which the compositor shows like any window.
TEST(WaylandWithoutTrayTest, TheIconLivesInTheHostsOwnWindow) {
  zelto::test::TempHost host;
  WaylandCompositor compositor(host.Root());
  ASSERT_TRUE(compositor.Ready()) << compositor.Problem();
  ASSERT_EQ(zelto::test::RunProgram("vcard", {"install", "--cards", "1"}), 0);
  zelto::test::RunningCardService service;
  ASSERT_TRUE(service.Started());
  AutomatedProgram manager("zelto95", host.Root(),
                           {"DBUS_SESSION_BUS_ADDRESS=", "QT_QPA_PLATFORM=", "DISPLAY=",
                            "WAYLAND_DISPLAY=" + compositor.WaylandDisplay()});
  QJsonObject tray;
  ASSERT_TRUE(WaitFor([&] { return !(tray = manager.Request({{"op", "tray"}})).value("icons").toArray().isEmpty(); }));
  EXPECT_EQ(tray.value("platform").toString(), "wayland");
  EXPECT_EQ(tray.value("area").toString(), "window");
  manager.Request({{"op", "tray"}, {"event", "dblclick"}});
  EXPECT_TRUE(WaitFor([&] { return manager.Shown("MixControlWnd"); }));
}

}  // namespace
}  // namespace shell
