#pragma once
// System menus and window placement. Every window has a system menu with the standard entries
// (Restore, Move, Size, Minimize, Maximize, separator, Close); the product appends its own entries.
// The form library shows it as a context menu on a right click on a form's background; choosing an
// entry sends WM_SYSCOMMAND with its identifier to the window, whose default handling runs the
// standard commands.
#include <string>
#include <vector>

#include "host/win/gui/messages.h"

namespace win {

using HMENU = std::uintptr_t;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

// Standard system commands (the platform's handling masks the low four bits).
constexpr UINT SC_SIZE = 0xF000;
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_RESTORE = 0xF120;

// Returns the window's system menu (0 for an invalid handle). With revert TRUE it puts the
// standard entries back and returns 0, as the original platform does.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// Appends an entry: a string (MF_STRING, with MF_CHECKED / MF_GRAYED) or a separator.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, const char* text);
// Replaces the entry at `position` (a command with MF_BYCOMMAND, an index with MF_BYPOSITION):
// new flags, command and text. FALSE when there is no such entry.
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text);
// Sets or clears the check mark; answers the previous state (MF_CHECKED or MF_UNCHECKED), or
// 0xFFFFFFFF when there is no such entry.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
// Enables or greys; answers the previous state or 0xFFFFFFFF.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
int GetMenuItemCount(HMENU menu);
// Flags of an entry (MF_CHECKED, MF_GRAYED, MF_SEPARATOR), or 0xFFFFFFFF.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

constexpr HWND HWND_TOP = 0;
constexpr HWND HWND_BOTTOM = 1;
constexpr HWND HWND_TOPMOST = static_cast<HWND>(-1);
constexpr HWND HWND_NOTOPMOST = static_cast<HWND>(-2);

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// Moves, sizes and changes the z-order (topmost or not) of a top-level window; the outer bounds,
// as Left/Top/Width/Height of a form. FALSE for an invalid handle or a window that is no form.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

namespace host {

struct MenuEntry {
  UINT id;  // 0 for a separator
  std::string text;
  bool separator;
  bool checked;
  bool grayed;
};
// The entries of a window's system menu, in order. The standard entries are greyed as the
// window's state asks (Restore when normal, Size when the border is fixed, ...) through the
// window's placement answer below.
std::vector<MenuEntry> SystemMenuEntries(HWND hwnd);

// What SetWindowPos and the system menu need from a top-level window; forms implement it.
class TopLevelWindow {
 public:
  virtual void SetPlacement(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) = 0;
  // Whether the standard entry (SC_*) is available now.
  virtual bool SystemCommandEnabled(UINT command) const = 0;

 protected:
  ~TopLevelWindow() = default;
};
void RegisterTopLevel(HWND hwnd, TopLevelWindow* window);
void UnregisterTopLevel(HWND hwnd);  // also forgets the window's system menu

}  // namespace host
}  // namespace win
