#pragma once
// Window handles, the message queue and the message numbers of the platform.
// A handle is a small integer from the host's window table; the handle of a destroyed window is
// invalid, posting to it fails and a message still queued for it is dropped. Messages posted from
// any thread wake the user-interface thread and are handled there, in posting order.
#include <exception>
#include <functional>
#include <string>

#include "host/win/broadcast.h"  // WM_DEVICECHANGE and the DBT_* codes
#include "host/win/types.h"

namespace win {

using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;

struct POINT {
  LONG x;
  LONG y;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// The size limits a window answers in WM_GETMINMAXINFO (lParam points to it). The host fills in
// its defaults (maximised size and tracking limits of the screen) before sending it.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;  // no special meaning to a program that runs its own loop
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_USER = 0x0400;

// WM_ACTIVATE wParam.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// WM_SIZE wParam.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr DWORD MAKELONG(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }

// Queues the message for the window's thread (the user-interface thread) and returns at once.
// Works from any thread. FALSE when the handle is not a window.
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Calls the window's handler directly and returns its result; 0 when the handle is not a window.
// Only on the user-interface thread. An exception escaping the handler is reported as the
// application reports any handler's exception (the silent abort dropped), and the result is 0.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// TRUE while the handle names a live window.
BOOL IsWindow(HWND hwnd);

namespace host {

// What the window table knows of a window: its handler. Forms and windowed controls implement it.
class Window {
 public:
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  ~Window() = default;
};

// Registers a window and answers its new handle (never 0, never reused). User-interface thread.
HWND RegisterWindow(Window* window);
// Makes the handle invalid at once: later posts fail, queued messages for it are dropped.
void UnregisterWindow(HWND hwnd);
// The window behind a handle, or null. User-interface thread.
Window* FindWindow(HWND hwnd);

// Creates the Qt application (Windows style, button-face palette) if there is none yet, and makes
// the calling thread the user-interface thread. Every entry point of the form library calls it.
void EnsureUiThread();
// True on the user-interface thread.
bool IsUiThread();
// Wakes a loop that waits in WaitForMessage, from any thread, without queueing a window message.
void WakeUiThread();
// Handles pending posted messages and Qt events without waiting.
void ProcessPendingMessages();
// Waits until at least one message or Qt event arrives, then handles what is pending.
void WaitForMessage();

// The end of the session (the host's shutdown: SIGTERM), from any thread. Every modal loop ends:
// open message boxes close with the answer that does nothing (Cancel, No, Abort, or OK for a lone
// OK button), modal forms end with Cancel, and a box asked for later answers so at once without
// showing. So a program that waits on a box still reaches the end of its loop, saves and leaves.
// For good.
void EndSession();
bool SessionEnded();

// Hands an exception that escaped a handler to the reporter; the silent abort is dropped.
void ReportException(std::exception_ptr error);

// Runs a handler that the host dispatches. An exception that escapes it goes to the exception
// reporter, except the silent abort (EAbort), which is dropped. Nothing escapes into Qt.
template <typename F>
void Guarded(F&& handler) {
  try {
    handler();
  } catch (...) {
    ReportException(std::current_exception());
  }
}

// The reporter shows an escaping exception's message. Until the application object installs its
// own (error-icon box with the application title), the host shows a plain error box.
using ExceptionReporter = void (*)(const std::string& message);
void SetExceptionReporter(ExceptionReporter reporter);

// Listeners told each time a modal loop starts (a modal form or a message box is up). The
// automation channel answers an action that opened a modal window from there.
using ModalListener = std::function<void()>;
int AddModalListener(ModalListener listener);  // answers a key for RemoveModalListener
void RemoveModalListener(int key);
void NotifyModalOpened();

}  // namespace host
}  // namespace win
