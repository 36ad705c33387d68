#pragma once
// The shell's notification icons. Where the desktop's tray speaks the StatusNotifierItem protocol
// (a watcher with a registered tray on the session bus: KDE, GNOME with AppIndicator support,
// XFCE, Cinnamon, Budgie, waybar) an icon is an item there (status_notifier.h); where it has an X
// system tray, a QSystemTrayIcon; elsewhere (a Wayland desktop without either, a bare X server)
// the host shows its own small notification-area window (a frameless, always-on-top strip with
// the icons); headless (offscreen platform) an icon has no picture and lives only in the host's
// list, where the automation channel sees and clicks it. Mouse events on
// an icon are posted to its window as the callback message, wParam = uID, lParam = the mouse
// message (a left double click is WM_LBUTTONDBLCLK). All of it on the user-interface thread.
#include <functional>
#include <string>
#include <vector>

#include "host/win/gui/icons.h"
#include "host/win/gui/messages.h"

class QWidget;

namespace win {

using CHAR = char;

constexpr DWORD NIM_ADD = 0x0;
constexpr DWORD NIM_MODIFY = 0x1;
constexpr DWORD NIM_DELETE = 0x2;

constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;

struct NOTIFYICONDATAA {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  CHAR szTip[64];  // zero-terminated within the field
};

// The record's size on the original 32-bit platform, which programs write into cbSize. The
// host's record is larger (its handles are 64 bits wide); both sizes are accepted.
constexpr DWORD kNotifyIconDataSize95 = 88;

// Adds, modifies or deletes the icon (hWnd, uID). FALSE for a null record, an unknown cbSize, a
// window that does not exist (NIM_ADD), an icon that exists already (NIM_ADD) or does not exist
// (NIM_MODIFY, NIM_DELETE), or an unknown message. On NIM_MODIFY only the parts that uFlags name
// change.
BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data);

namespace host {

enum class NotifyArea {
  StatusNotifier,  // the desktop's StatusNotifierItem tray
  Tray,      // the desktop's X system tray
  Window,    // the host's own notification-area window
  Headless,  // no picture; the automation channel only
};

struct NotifyIconInfo {
  HWND window;
  UINT id;
  UINT callbackMessage;  // 0 without NIF_MESSAGE: mouse events are not reported
  HICON icon;
  std::string tip;
};

// The icons in the order they were added. An icon whose window has been destroyed is dropped, as
// the shell drops it when it next looks at it.
std::vector<NotifyIconInfo> NotifyIcons();

// Where icons are shown: chosen when the first icon is added (headless on the offscreen and
// minimal platforms, a StatusNotifierItem tray where the session bus has one, else an X system
// tray where the display has one, else the host's window).
NotifyArea CurrentNotifyArea();
// Forces where icons added from now on are shown (tests use the host's window headless).
void SetNotifyArea(NotifyArea area);

// The mouse on an icon, as the desktop reports it: posts the platform's message sequence for the
// gesture (a double click is down, up, double click, up). False when there is no such icon.
enum class IconGesture { Click, DoubleClick, RightClick, RightDoubleClick, MiddleClick, Move };
bool SendIconGesture(HWND window, UINT id, IconGesture gesture);
// Posts one mouse message (WM_LBUTTONDOWN, ...) as the icon's callback. False when there is no
// such icon.
bool PostIconMouseMessage(HWND window, UINT id, UINT mouseMessage);

// The host's notification-area window while it exists (NotifyArea::Window), else null.
QWidget* NotifyAreaWindow();

// Where the program's title comes from, under which trays list its icons (read when an icon is
// shown; the program's name where it gives none).
void SetProgramTitleSource(std::function<std::string()> title);

// The bus name of an icon's StatusNotifierItem while it is published there, else empty.
std::string StatusNotifierServiceOf(HWND window, UINT id);

// Someone outside the process asks to see the program (its second start): its first notification
// icon gets a left double click, as from the user in the tray. False when the program has no
// icon (nothing is done). On the user-interface thread.
bool ShowProgramOnRequest();

}  // namespace host
}  // namespace win
