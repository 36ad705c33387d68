// Notification icons: the record's rules, and mouse events on an icon arriving at its window as
// the callback message, from the host's list (headless) and from the host's own window.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cerrno>
#include <cstring>

#include <QJsonArray>
#include <QJsonObject>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <memory>

#include "forms_fixture.h"
#include "host/win/gui/notifyicon.h"
#include "support/session_bus.h"
#include "support/status_notifier_tray.h"

namespace {

using namespace forms;

// The callback message put into the record, which IconOwner picks out from all others.
constexpr win::UINT kCallback = win::WM_USER + 102;

// A form that records the callback messages it receives: (wParam, lParam).
class IconOwner : public TForm {
 public:
  using TForm::TForm;
  // Each entry pairs the icon's id, which arrives as wParam, with the mouse message, which arrives
  // as lParam.
  std::vector<std::pair<win::WPARAM, win::LPARAM>> got;

 protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == kCallback) {
      got.emplace_back(m.WParam, m.LParam);
      return;
    }
    TForm::WndProc(m);
  }
};

// SetUp makes one owner window and a record naming it with id 0, a callback message, an icon and a
// tip. Tests pass `data` or copies of it to Shell_NotifyIconA.
class NotifyIconTest : public zelto::test::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    owner = new IconOwner(nullptr);
    // The record size is checked: the "unknown size" case below fails with another cbSize.
    data.cbSize = win::kNotifyIconDataSize95;
    data.hWnd = owner->Handle();
    data.uID = 0;
    data.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
    data.uCallbackMessage = kCallback;
    data.hIcon = win::LoadIconA(0, "MIXERICON");
    // The tip holds UTF-8 bytes, and NotifyIcons must give them back unchanged.
    std::strcpy(data.szTip, "Einstellungen f\xC3\xBCr Zelto");
  }
  void TearDown() override {
    // The area is set back to headless first. Then every icon still listed is deleted by its
    // window and id alone, so no icon carries over into the next test.
    win::host::SetNotifyArea(win::host::NotifyArea::Headless);
    for (const auto& icon : win::host::NotifyIcons()) {
      win::NOTIFYICONDATAA d{};
      d.cbSize = sizeof(d);
      d.hWnd = icon.window;
      d.uID = icon.id;
      win::Shell_NotifyIconA(win::NIM_DELETE, &d);
    }
    win::DestroyIcon(data.hIcon);
    FormsTest::TearDown();
  }
  // The callbacks that arrived once the posted messages are handled.
  std::vector<win::LPARAM> Arrived() {
    // Callbacks are posted, so they arrive only once pending messages are handled. Each wParam
    // must equal the record's id. `got` is cleared, so each call returns only what came since the
    // last one.
    win::host::ProcessPendingMessages();
    std::vector<win::LPARAM> out;
    for (auto [w, l] : owner->got) {
      EXPECT_EQ(w, data.uID);
      out.push_back(l);
    }
    owner->got.clear();
    return out;
  }

  // Null once a test has freed the owner. `data.hWnd` keeps the old handle.
  IconOwner* owner = nullptr;
  win::NOTIFYICONDATAA data{};
};

TEST_F(NotifyIconTest, AddModifyDeleteKeepTheListAsTheRecordSays) {
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  auto icons = win::host::NotifyIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].window, owner->Handle());
  EXPECT_EQ(icons[0].callbackMessage, kCallback);
  EXPECT_EQ(icons[0].icon, data.hIcon);
  EXPECT_EQ(icons[0].tip, "Einstellungen f\xC3\xBCr Zelto");

  // Only what uFlags names changes.
  win::NOTIFYICONDATAA tip = data;
  // Only NIF_TIP is set, so the zeroed callback message and icon in this copy must be ignored, and
  // the list keeps the old ones.
  tip.uFlags = win::NIF_TIP;
  tip.uCallbackMessage = 0;
  tip.hIcon = 0;
  std::strcpy(tip.szTip, "Other tip");
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_MODIFY, &tip));
  icons = win::host::NotifyIcons();
  EXPECT_EQ(icons[0].tip, "Other tip");
  EXPECT_EQ(icons[0].callbackMessage, kCallback);
  EXPECT_EQ(icons[0].icon, data.hIcon);

  // NIM_DELETE finds the icon by window and id, and the list is empty afterwards.
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_DELETE, &data));
  EXPECT_TRUE(win::host::NotifyIcons().empty());
}

// After each case fails, the list must keep its one icon with its tip unchanged.
TEST_F(NotifyIconTest, BadRequestsFailAndChangeNothing) {
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  auto before = win::host::NotifyIcons();
  auto other = data;
  other.uID = 7;
  auto badSize = data;
  badSize.cbSize = 64;
  auto noWindow = data;
  // This record gets its own id, so the failure comes only from the window.
  noWindow.hWnd = 0xDEAD0;
  noWindow.uID = 3;
  struct Case {
    const char* what;
    win::DWORD message;
    win::NOTIFYICONDATAA* record;
  } cases[] = {
      {"no record", win::NIM_ADD, nullptr},
      {"unknown size", win::NIM_MODIFY, &badSize},
      {"add twice", win::NIM_ADD, &data},
      {"add for no window", win::NIM_ADD, &noWindow},
      {"modify unknown icon", win::NIM_MODIFY, &other},
      {"delete unknown icon", win::NIM_DELETE, &other},
      {"unknown message", 7, &data},
  };
  for (const Case& c : cases) {
    // Message 7 is none of the add, modify or delete requests.
    EXPECT_FALSE(win::Shell_NotifyIconA(c.message, c.record)) << c.what;
    auto after = win::host::NotifyIcons();
    ASSERT_EQ(after.size(), before.size()) << c.what;
    EXPECT_EQ(after[0].tip, before[0].tip) << c.what;
  }
}

TEST_F(NotifyIconTest, ATipThatFillsItsFieldIsNotReadPastIt) {
  // With the field filled and no terminating zero, the tip is read up to the field's end, 64
  // characters, and no further.
  std::memset(data.szTip, 'x', sizeof(data.szTip));  // no terminating zero
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  EXPECT_EQ(win::host::NotifyIcons()[0].tip, std::string(64, 'x'));
}

// Each gesture must arrive as these callback messages in this order. A double click is down, up,
// double click, up.
TEST_F(NotifyIconTest, GesturesArriveAsThePlatformsMessageSequences) {
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  using G = win::host::IconGesture;
  struct Case {
    G gesture;
    std::vector<win::LPARAM> messages;
  } cases[] = {
      {G::Click, {win::WM_LBUTTONDOWN, win::WM_LBUTTONUP}},
      {G::DoubleClick, {win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, win::WM_LBUTTONDBLCLK, win::WM_LBUTTONUP}},
      {G::RightClick, {win::WM_RBUTTONDOWN, win::WM_RBUTTONUP}},
      {G::MiddleClick, {win::WM_MBUTTONDOWN, win::WM_MBUTTONUP}},
      {G::Move, {win::WM_MOUSEMOVE}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(win::host::SendIconGesture(owner->Handle(), 0, c.gesture));
    EXPECT_EQ(Arrived(), c.messages);
  }
  // No icon has id 1 on this window, so the gesture fails.
  EXPECT_FALSE(win::host::SendIconGesture(owner->Handle(), 1, G::Click));
}

TEST_F(NotifyIconTest, WithoutACallbackMessageNothingIsReported) {
  // Without NIF_MESSAGE the gesture still succeeds, but no callback is posted.
  data.uFlags = win::NIF_ICON | win::NIF_TIP;
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  EXPECT_TRUE(win::host::SendIconGesture(owner->Handle(), 0, win::host::IconGesture::DoubleClick));
  EXPECT_TRUE(Arrived().empty());
}

TEST_F(NotifyIconTest, AnIconGoesWithItsWindow) {
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  // Freeing the owner removes its icon. `owner` is set to null so it is not used again.
  owner->Free();
  owner = nullptr;
  EXPECT_TRUE(win::host::NotifyIcons().empty());
}

TEST_F(NotifyIconTest, HeadlessThereIsNoPicture) {
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  // SetUp picks no area, so the headless area is in effect, and it has no window.
  EXPECT_EQ(win::host::CurrentNotifyArea(), win::host::NotifyArea::Headless);
  EXPECT_EQ(win::host::NotifyAreaWindow(), nullptr);
}

TEST_F(NotifyIconTest, TheHostsOwnWindowTurnsMouseEventsIntoCallbacks) {
  // In the Window area, adding an icon shows a strip that stays on top.
  win::host::SetNotifyArea(win::host::NotifyArea::Window);
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  QWidget* strip = win::host::NotifyAreaWindow();
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(strip->isVisible());
  EXPECT_TRUE(strip->windowFlags() & Qt::WindowStaysOnTopHint);

  auto send = [&](QEvent::Type type, Qt::MouseButton button, QPointF at) {
    // A release reports no button held. Press and double click report the button itself.
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, at, strip->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &e);
  };
  QPointF onIcon(12, 12);
  // Qt reports a double click as press, release, double click, release: the platform's sequence.
  send(QEvent::MouseButtonPress, Qt::LeftButton, onIcon);
  send(QEvent::MouseButtonRelease, Qt::LeftButton, onIcon);
  send(QEvent::MouseButtonDblClick, Qt::LeftButton, onIcon);
  send(QEvent::MouseButtonRelease, Qt::LeftButton, onIcon);
  send(QEvent::MouseButtonPress, Qt::RightButton, onIcon);
  // A press outside the strip's width gives no callback, so only five messages are expected.
  send(QEvent::MouseButtonPress, Qt::LeftButton, QPointF(strip->width() + 50, 12));  // beside the icon
  EXPECT_EQ(Arrived(), (std::vector<win::LPARAM>{win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, win::WM_LBUTTONDBLCLK,
                                                  win::WM_LBUTTONUP, win::WM_RBUTTONDOWN}));

  // Deleting the last icon takes the strip away.
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_DELETE, &data));
  EXPECT_EQ(win::host::NotifyAreaWindow(), nullptr);
}

// The icon in a StatusNotifierItem tray: a real tray program on a private session bus. The tray
// calls into this process, whose user-interface thread answers: every ask of the tray is made from
// another thread while this one handles its messages.
class StatusNotifierIconTest : public NotifyIconTest {
 protected:
  // One bus for the suite: the bus library takes the session bus's address once a process.
  static void SetUpTestSuite() {
    // mkdtemp replaces the XXXXXX and creates the folder that holds the private bus.
    char folder[] = "/tmp/zelto-sni-bus.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    busFolder = folder;
    bus = std::make_unique<zelto::test::PrivateSessionBus>(busFolder);
    // The address is set before any test runs, because the bus library reads it only once per
    // process.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus->Address().c_str(), 1);
  }
  static void TearDownTestSuite() {
    // The bus is stopped before its folder is removed.
    bus.reset();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::filesystem::remove_all(busFolder);
  }

  void SetUp() override {
    // The bus and tray must be ready before the base SetUp creates the owner. The area is switched
    // only after that.
    ASSERT_TRUE(bus->Ready()) << bus->Problem();
    tray = std::make_unique<zelto::test::StatusNotifierTray>(bus->Address());
    ASSERT_TRUE(tray->Ready()) << tray->Problem();
    NotifyIconTest::SetUp();
    win::host::SetNotifyArea(win::host::NotifyArea::StatusNotifier);
  }
  void TearDown() override {
    // The base TearDown deletes the icons while the tray still runs. Only then is the tray
    // stopped.
    NotifyIconTest::TearDown();
    tray.reset();
  }

  // Runs `ask` on another thread and handles this thread's messages until it has answered.
  template <typename Ask>
  auto Pumped(Ask ask) {
    // The ask runs on another thread while this thread handles its messages every 5 ms. The tray's
    // calls into this process are answered on this thread, so the ask depends on this pumping.
    auto answer = std::async(std::launch::async, ask);
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
      win::host::ProcessPendingMessages();
    }
    return answer.get();
  }

  // Gives the bus service of the icon with this window and id. It is empty when the icon is not on
  // the bus.
  std::string Service() { return win::host::StatusNotifierServiceOf(owner->Handle(), data.uID); }

  // Waits, bounded, until the tray has heard `event` ("registered S", "NewToolTip S").
  bool Heard(const std::string& event) {
    // Events from earlier polls are kept, so an event reported before the last poll still counts.
    // The wait is bounded at 10 seconds.
    std::vector<std::string> heard;
    return PumpUntil(
        [&] {
          auto more = Pumped([&] { return tray->Events(); });
          heard.insert(heard.end(), more.begin(), more.end());
          return std::find(heard.begin(), heard.end(), event) != heard.end();
        },
        std::chrono::seconds(10));
  }

  static inline std::filesystem::path busFolder;
  static inline std::unique_ptr<zelto::test::PrivateSessionBus> bus;
  std::unique_ptr<zelto::test::StatusNotifierTray> tray;
};

TEST_F(StatusNotifierIconTest, TheIconRegistersWithItsPictureTipTitleAndCategory) {
  // The title is set before the icon is added, and the tray reads it as the item's Title.
  forms::Application()->SetTitle("ZELTO Manager");
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  const std::string service = Service();
  ASSERT_FALSE(service.empty()) << "the icon is not on the bus";
  ASSERT_TRUE(Heard("registered " + service));
  EXPECT_EQ(Pumped([&] { return tray->Items(); }), std::vector<std::string>{service});

  const QJsonObject item = Pumped([&] { return tray->Properties(service); });
  // The item's Id is the program's short invocation name.
  EXPECT_EQ(item.value("Id").toString(), QString::fromLocal8Bit(program_invocation_short_name));
  EXPECT_EQ(item.value("Category").toString(), "Hardware");
  EXPECT_EQ(item.value("Title").toString(), "ZELTO Manager");
  EXPECT_EQ(item.value("Status").toString(), "Active");
  EXPECT_EQ(item.value("ToolTipTitle").toString(), QString::fromUtf8("Einstellungen f\xC3\xBCr Zelto"));
  EXPECT_FALSE(item.value("ItemIsMenu").toBool());
  EXPECT_EQ(item.value("Menu").toString(), "/NO_DBUSMENU");
  // The picture at the sizes of panels, each whole.
  const QJsonArray sizes = item.value("IconSizes").toArray();
  // Each size must appear as a [width, height] pair.
  for (int size : {16, 22, 24, 32, 48}) EXPECT_TRUE(sizes.contains(QJsonArray{size, size})) << size;
  EXPECT_TRUE(item.value("IconBytesRight").toBool());
}

TEST_F(StatusNotifierIconTest, TheTraysGesturesArriveAsThoseOfAPlatformTray) {
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  const std::string service = Service();
  ASSERT_TRUE(Heard("registered " + service));
  struct Case {
    const char* method;
    std::vector<win::LPARAM> messages;
  } cases[] = {
      // The tray's click opens the program as a double click does in the platform's tray.
      {"Activate", {win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, win::WM_LBUTTONDBLCLK, win::WM_LBUTTONUP}},
      {"SecondaryActivate", {win::WM_MBUTTONDOWN, win::WM_MBUTTONUP}},
      {"ContextMenu", {win::WM_RBUTTONDOWN, win::WM_RBUTTONUP}},
      {"Scroll", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // Send is made through Pumped, because the call is answered on this thread.
    EXPECT_TRUE(Pumped([&] { return tray->Send(service, c.method); }));
    EXPECT_EQ(Arrived(), c.messages);
  }
}

TEST_F(StatusNotifierIconTest, ChangesReachTheTrayAndADeletedIconLeavesIt) {
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  const std::string service = Service();
  ASSERT_TRUE(Heard("registered " + service));

  win::NOTIFYICONDATAA tip = data;
  tip.uFlags = win::NIF_TIP;
  std::strcpy(tip.szTip, "Other tip");
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_MODIFY, &tip));
  EXPECT_TRUE(Heard("NewToolTip " + service));
  // After NewToolTip, the tray reads the new tip as ToolTipTitle.
  EXPECT_EQ(Pumped([&] { return tray->Properties(service); }).value("ToolTipTitle").toString(), "Other tip");

  win::NOTIFYICONDATAA picture = data;
  picture.uFlags = win::NIF_ICON;
  // A second icon is loaded for the change. It is destroyed at the end, after the delete.
  picture.hIcon = win::LoadIconA(0, "MAINICON");
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_MODIFY, &picture));
  EXPECT_TRUE(Heard("NewIcon " + service));

  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_DELETE, &data));
  EXPECT_TRUE(Heard("unregistered " + service));
  // After the icon leaves the bus, the tray lists no items.
  EXPECT_TRUE(Pumped([&] { return tray->Items(); }).empty());
  win::DestroyIcon(picture.hIcon);
}

TEST_F(StatusNotifierIconTest, ARestartedPanelFindsTheIconAgain) {
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  const std::string service = Service();
  ASSERT_TRUE(Heard("registered " + service));
  // The tray restarts. The icon must then register again with the new watcher without any further
  // call from the test.
  ASSERT_TRUE(Pumped([&] { return tray->Restart(); })) << tray->Problem();
  EXPECT_TRUE(Heard("registered " + service)) << "the icon did not register with the new watcher";
}

}  // namespace
