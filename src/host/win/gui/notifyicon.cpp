// Notification icons: the host's list of icons and their presentation (tray, own window, none).
#include "host/win/gui/notifyicon.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "host/win/gui/notifyarea_window.h"
#include "host/win/gui/status_notifier.h"

namespace win {
namespace {

struct Icon {
  host::NotifyIconInfo info;
  std::unique_ptr<QSystemTrayIcon> tray;  // NotifyArea::Tray only
  std::unique_ptr<host::StatusNotifierItem> item;  // NotifyArea::StatusNotifier only
};

struct Registry {
  std::vector<std::unique_ptr<Icon>> icons;
  std::optional<host::NotifyArea> area;
  std::unique_ptr<host::NotifyAreaStrip> strip;
  std::function<std::string()> title;  // the program's, for trays that list their icons by name
};
Registry& registry() {
  // Never destroyed: its Qt objects must not outlive the Qt application in static destruction.
  static Registry* r = new Registry;
  return *r;
}

host::NotifyArea ChooseArea() {
  QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal") return host::NotifyArea::Headless;
  if (host::StatusNotifierTrayPresent()) return host::NotifyArea::StatusNotifier;
  return QSystemTrayIcon::isSystemTrayAvailable() ? host::NotifyArea::Tray : host::NotifyArea::Window;
}

host::NotifyArea Area() {
  Registry& r = registry();
  if (!r.area) r.area = ChooseArea();
  return *r.area;
}

Icon* Find(HWND window, UINT id) {
  for (auto& icon : registry().icons) {
    if (icon->info.window == window && icon->info.id == id) return icon.get();
  }
  return nullptr;
}

// Icons of destroyed windows go, as the shell drops them when it next looks at them.
void DropOrphans() {
  auto& icons = registry().icons;
  std::erase_if(icons, [](const std::unique_ptr<Icon>& icon) { return !IsWindow(icon->info.window); });
}

QIcon PictureOf(HICON handle) {
  QIcon picture = host::IconImage(handle);
  if (!picture.isNull()) return picture;
  // A tray entry needs some picture; an icon added without one shows an empty square.
  QPixmap blank(16, 16);
  blank.fill(Qt::transparent);
  return QIcon(blank);
}

void PostSequence(const host::NotifyIconInfo& info, std::initializer_list<UINT> messages) {
  for (UINT m : messages) host::PostIconMouseMessage(info.window, info.id, m);
}

// The desktop's tray reports gestures, not single button events; each becomes the message
// sequence that the original shell posts for it.
void ConnectTray(Icon& icon) {
  HWND window = icon.info.window;
  UINT id = icon.info.id;
  QObject::connect(icon.tray.get(), &QSystemTrayIcon::activated, [window, id](QSystemTrayIcon::ActivationReason why) {
    switch (why) {
      case QSystemTrayIcon::Trigger: host::SendIconGesture(window, id, host::IconGesture::Click); break;
      case QSystemTrayIcon::DoubleClick:
        // The first click of the two has come as a Trigger already.
        if (Icon* i = Find(window, id)) PostSequence(i->info, {WM_LBUTTONDBLCLK, WM_LBUTTONUP});
        break;
      case QSystemTrayIcon::Context: host::SendIconGesture(window, id, host::IconGesture::RightClick); break;
      case QSystemTrayIcon::MiddleClick: host::SendIconGesture(window, id, host::IconGesture::MiddleClick); break;
      default: break;
    }
  });
}

// A StatusNotifierItem tray reports gestures; each becomes the gesture that does the same in a
// tray of the platform's own. Its click (Activate) is what a double click is there: it opens the
// program from its icon.
void HearItem(HWND window, UINT id, host::SniGesture gesture) {
  switch (gesture) {
    case host::SniGesture::Activate: host::SendIconGesture(window, id, host::IconGesture::DoubleClick); break;
    case host::SniGesture::SecondaryActivate: host::SendIconGesture(window, id, host::IconGesture::MiddleClick); break;
    case host::SniGesture::ContextMenu: host::SendIconGesture(window, id, host::IconGesture::RightClick); break;
  }
}

// The item's id: the program's name, stable across runs, with the icon's number for any icon of
// the program after its first.
QString ItemId(const Icon& icon) {
  const QString program = QString::fromLocal8Bit(program_invocation_short_name);
  for (const auto& other : registry().icons) {
    if (other.get() == &icon) return program;
    if (other->item) return program + "-" + QString::number(icon.info.id);
  }
  return program;
}

host::StatusNotifierLook LookOf(const Icon& icon) {
  const std::string given = registry().title ? registry().title() : std::string();
  QString title = given.empty() ? QString::fromLocal8Bit(program_invocation_short_name) : QString::fromStdString(given);
  return {ItemId(icon), title, PictureOf(icon.info.icon), QString::fromStdString(icon.info.tip)};
}

void PresentItem(Icon& icon) {
  if (icon.item) {
    icon.item->SetLook(LookOf(icon));
    return;
  }
  HWND window = icon.info.window;
  UINT id = icon.info.id;
  icon.item = std::make_unique<host::StatusNotifierItem>(
      LookOf(icon), [window, id](host::SniGesture gesture) { HearItem(window, id, gesture); });
}

// Brings every icon's picture up to date with the list and the chosen area.
void Present() {
  Registry& r = registry();
  host::NotifyArea area = Area();
  std::vector<host::NotifyIconInfo> stripIcons;
  for (auto& icon : r.icons) {
    if (area != host::NotifyArea::StatusNotifier) icon->item.reset();
    if (area == host::NotifyArea::StatusNotifier) {
      icon->tray.reset();
      PresentItem(*icon);
      continue;
    }
    if (area != host::NotifyArea::Tray) {
      icon->tray.reset();
      stripIcons.push_back(icon->info);
      continue;
    }
    if (!icon->tray) {
      icon->tray = std::make_unique<QSystemTrayIcon>();
      ConnectTray(*icon);
    }
    icon->tray->setIcon(PictureOf(icon->info.icon));
    icon->tray->setToolTip(QString::fromStdString(icon->info.tip));
    icon->tray->show();
  }
  if (area == host::NotifyArea::Window && !stripIcons.empty()) {
    if (!r.strip) r.strip = std::make_unique<host::NotifyAreaStrip>();
    r.strip->SetIcons(std::move(stripIcons));
  } else {
    r.strip.reset();
  }
}

// The parts of the record that uFlags names.
void Apply(host::NotifyIconInfo& info, const NOTIFYICONDATAA& data) {
  if (data.uFlags & NIF_MESSAGE) info.callbackMessage = data.uCallbackMessage;
  if (data.uFlags & NIF_ICON) info.icon = data.hIcon;
  // The tip need not be terminated when it fills the field: never read past it.
  if (data.uFlags & NIF_TIP) info.tip.assign(data.szTip, strnlen(data.szTip, sizeof(data.szTip)));
}

}  // namespace

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data) {
  host::EnsureUiThread();
  if (data == nullptr) return FALSE;
  if (data->cbSize != kNotifyIconDataSize95 && data->cbSize != sizeof(NOTIFYICONDATAA)) return FALSE;
  DropOrphans();
  Registry& r = registry();
  Icon* icon = Find(data->hWnd, data->uID);
  switch (message) {
    case NIM_ADD: {
      if (icon != nullptr || !IsWindow(data->hWnd)) return FALSE;
      auto added = std::make_unique<Icon>();
      added->info = {data->hWnd, data->uID, 0, 0, {}};
      Apply(added->info, *data);
      r.icons.push_back(std::move(added));
      break;
    }
    case NIM_MODIFY:
      if (icon == nullptr) return FALSE;
      Apply(icon->info, *data);
      break;
    case NIM_DELETE:
      if (icon == nullptr) return FALSE;
      std::erase_if(r.icons, [icon](const std::unique_ptr<Icon>& i) { return i.get() == icon; });
      break;
    default: return FALSE;
  }
  Present();
  return TRUE;
}

namespace host {

std::vector<NotifyIconInfo> NotifyIcons() {
  DropOrphans();
  std::vector<NotifyIconInfo> out;
  for (const auto& icon : registry().icons) out.push_back(icon->info);
  return out;
}

NotifyArea CurrentNotifyArea() { return Area(); }

void SetNotifyArea(NotifyArea area) {
  registry().area = area;
  Present();
}

bool PostIconMouseMessage(HWND window, UINT id, UINT mouseMessage) {
  Icon* icon = Find(window, id);
  if (icon == nullptr || !IsWindow(window)) return false;
  // Without NIF_MESSAGE the icon reports nothing, as on the original shell.
  if (icon->info.callbackMessage != 0) {
    PostMessageA(window, icon->info.callbackMessage, id, static_cast<LPARAM>(mouseMessage));
  }
  return true;
}

bool SendIconGesture(HWND window, UINT id, IconGesture gesture) {
  Icon* icon = Find(window, id);
  if (icon == nullptr || !IsWindow(window)) return false;
  switch (gesture) {
    case IconGesture::Click: PostSequence(icon->info, {WM_LBUTTONDOWN, WM_LBUTTONUP}); break;
    case IconGesture::DoubleClick:
      PostSequence(icon->info, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP});
      break;
    case IconGesture::RightClick: PostSequence(icon->info, {WM_RBUTTONDOWN, WM_RBUTTONUP}); break;
    case IconGesture::RightDoubleClick:
      PostSequence(icon->info, {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP});
      break;
    case IconGesture::MiddleClick: PostSequence(icon->info, {WM_MBUTTONDOWN, WM_MBUTTONUP}); break;
    case IconGesture::Move: PostSequence(icon->info, {WM_MOUSEMOVE}); break;
  }
  return true;
}

QWidget* NotifyAreaWindow() { return registry().strip.get(); }

void SetProgramTitleSource(std::function<std::string()> title) { registry().title = std::move(title); }

std::string StatusNotifierServiceOf(HWND window, UINT id) {
  Icon* icon = Find(window, id);
  if (icon == nullptr || !icon->item || !icon->item->Published()) return {};
  return icon->item->ServiceName().toStdString();
}

bool ShowProgramOnRequest() {
  DropOrphans();
  const auto& icons = registry().icons;
  if (icons.empty()) return false;
  return SendIconGesture(icons.front()->info.window, icons.front()->info.id, IconGesture::DoubleClick);
}

}  // namespace host
}  // namespace win
