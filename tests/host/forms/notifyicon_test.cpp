// Notification icons: the record's rules, and mouse events on an icon arriving at its window as
// the callback message, from the host's list (headless) and from the host's own window.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstring>

#include "forms_fixture.h"
#include "host/win/gui/notifyicon.h"

namespace {

using namespace forms;

constexpr win::UINT kCallback = win::WM_USER + 102;

// A form that records the callback messages it receives: (wParam, lParam).
class IconOwner : public TForm {
 public:
  using TForm::TForm;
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

class NotifyIconTest : public zelto::test::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    owner = new IconOwner(nullptr);
    data.cbSize = win::kNotifyIconDataSize95;
    data.hWnd = owner->Handle();
    data.uID = 0;
    data.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
    data.uCallbackMessage = kCallback;
    data.hIcon = win::LoadIconA(0, "MIXERICON");
    std::strcpy(data.szTip, "Einstellungen f\xC3\xBCr Zelto");
  }
  void TearDown() override {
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
    win::host::ProcessPendingMessages();
    std::vector<win::LPARAM> out;
    for (auto [w, l] : owner->got) {
      EXPECT_EQ(w, data.uID);
      out.push_back(l);
    }
    owner->got.clear();
    return out;
  }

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
  tip.uFlags = win::NIF_TIP;
  tip.uCallbackMessage = 0;
  tip.hIcon = 0;
  std::strcpy(tip.szTip, "Other tip");
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_MODIFY, &tip));
  icons = win::host::NotifyIcons();
  EXPECT_EQ(icons[0].tip, "Other tip");
  EXPECT_EQ(icons[0].callbackMessage, kCallback);
  EXPECT_EQ(icons[0].icon, data.hIcon);

  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_DELETE, &data));
  EXPECT_TRUE(win::host::NotifyIcons().empty());
}

TEST_F(NotifyIconTest, BadRequestsFailAndChangeNothing) {
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  auto before = win::host::NotifyIcons();
  auto other = data;
  other.uID = 7;
  auto badSize = data;
  badSize.cbSize = 64;
  auto noWindow = data;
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
    EXPECT_FALSE(win::Shell_NotifyIconA(c.message, c.record)) << c.what;
    auto after = win::host::NotifyIcons();
    ASSERT_EQ(after.size(), before.size()) << c.what;
    EXPECT_EQ(after[0].tip, before[0].tip) << c.what;
  }
}

TEST_F(NotifyIconTest, ATipThatFillsItsFieldIsNotReadPastIt) {
  std::memset(data.szTip, 'x', sizeof(data.szTip));  // no terminating zero
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  EXPECT_EQ(win::host::NotifyIcons()[0].tip, std::string(64, 'x'));
}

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
  EXPECT_FALSE(win::host::SendIconGesture(owner->Handle(), 1, G::Click));
}

TEST_F(NotifyIconTest, WithoutACallbackMessageNothingIsReported) {
  data.uFlags = win::NIF_ICON | win::NIF_TIP;
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  EXPECT_TRUE(win::host::SendIconGesture(owner->Handle(), 0, win::host::IconGesture::DoubleClick));
  EXPECT_TRUE(Arrived().empty());
}

TEST_F(NotifyIconTest, AnIconGoesWithItsWindow) {
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  owner->Free();
  owner = nullptr;
  EXPECT_TRUE(win::host::NotifyIcons().empty());
}

TEST_F(NotifyIconTest, HeadlessThereIsNoPicture) {
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  EXPECT_EQ(win::host::CurrentNotifyArea(), win::host::NotifyArea::Headless);
  EXPECT_EQ(win::host::NotifyAreaWindow(), nullptr);
}

TEST_F(NotifyIconTest, TheHostsOwnWindowTurnsMouseEventsIntoCallbacks) {
  win::host::SetNotifyArea(win::host::NotifyArea::Window);
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  QWidget* strip = win::host::NotifyAreaWindow();
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(strip->isVisible());
  EXPECT_TRUE(strip->windowFlags() & Qt::WindowStaysOnTopHint);

  auto send = [&](QEvent::Type type, Qt::MouseButton button, QPointF at) {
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
  send(QEvent::MouseButtonPress, Qt::LeftButton, QPointF(strip->width() + 50, 12));  // beside the icon
  EXPECT_EQ(Arrived(), (std::vector<win::LPARAM>{win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, win::WM_LBUTTONDBLCLK,
                                                  win::WM_LBUTTONUP, win::WM_RBUTTONDOWN}));

  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_DELETE, &data));
  EXPECT_EQ(win::host::NotifyAreaWindow(), nullptr);
}

}  // namespace
