// System menus, one per window, created with the standard entries on first use.
#include "host/win/gui/sysmenu.h"

#include <map>

namespace win {
namespace {

// One entry of a system menu. A separator is id 0 with empty text and flags MF_SEPARATOR. Other
// entries keep only the MF_CHECKED, MF_GRAYED and MF_DISABLED bits.
struct Item {
  UINT id;
  std::string text;
  UINT flags;
};

// Both maps are keyed by window handle. A window gets items only if it is in windows.
struct Menus {
  std::map<HWND, std::vector<Item>> items;  // the system menu of a window, by window
  std::map<HWND, host::TopLevelWindow*> windows;
};
Menus& menus() {
  static Menus m;
  return m;
}

// The menu handle is the window handle with a tag bit, so a stale one finds nothing.
constexpr HMENU kMenuTag = HMENU{1} << 30;
// Strips the tag, so window 5 gives menu 5 | kMenuTag and back. A handle without the tag bit
// yields 0.
HWND WindowOf(HMENU menu) { return (menu & kMenuTag) != 0 ? menu & ~kMenuTag : 0; }

std::vector<Item> StandardItems() {
  return {{SC_RESTORE, "&Restore", 0}, {SC_MOVE, "&Move", 0},          {SC_SIZE, "&Size", 0},
          {SC_MINIMIZE, "Mi&nimize", 0}, {SC_MAXIMIZE, "Ma&ximize", 0}, {0, "", MF_SEPARATOR},
          {SC_CLOSE, "&Close\tAlt+F4", 0}};
}

std::vector<Item>* ItemsOf(HMENU menu) {
  auto it = menus().items.find(WindowOf(menu));
  return it == menus().items.end() ? nullptr : &it->second;
}

// With MF_BYPOSITION, position is an index that counts separators too. Otherwise it is a command
// id, matched only against entries that are not separators.
Item* Find(HMENU menu, UINT position, UINT flags) {
  std::vector<Item>* items = ItemsOf(menu);
  if (items == nullptr) return nullptr;
  if ((flags & MF_BYPOSITION) != 0) return position < items->size() ? &(*items)[position] : nullptr;
  for (Item& i : *items) {
    if ((i.flags & MF_SEPARATOR) == 0 && i.id == position) return &i;
  }
  return nullptr;
}

}  // namespace

// Only registered windows have a menu. Revert resets the items to the standard ones and returns 0.
// Otherwise an empty list, on first use or after every entry was deleted, is refilled with the
// standard entries.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (menus().windows.count(hwnd) == 0) return 0;
  auto& items = menus().items[hwnd];
  if (revert) {
    items = StandardItems();
    return 0;
  }
  if (items.empty()) items = StandardItems();
  return hwnd | kMenuTag;
}

// Popup entries are refused, and flag bits other than checked, grayed and disabled are dropped.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, const char* text) {
  std::vector<Item>* items = ItemsOf(menu);
  if (items == nullptr || (flags & MF_POPUP) != 0) return FALSE;
  if ((flags & MF_SEPARATOR) != 0) {
    items->push_back({0, "", MF_SEPARATOR});
  } else {
    items->push_back({static_cast<UINT>(id), text != nullptr ? text : "", flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED)});
  }
  return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text) {
  Item* item = Find(menu, position, flags);
  if (item == nullptr || (flags & MF_POPUP) != 0) return FALSE;
  if ((flags & MF_SEPARATOR) != 0) {
    *item = {0, "", MF_SEPARATOR};
  } else {
    *item = {static_cast<UINT>(id), text != nullptr ? text : "", flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED)};
  }
  return TRUE;
}

// The check argument also carries MF_BYPOSITION for Find. Returns the previous MF_CHECKED bit, or
// 0xFFFFFFFF when there is no such entry.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  Item* i = Find(menu, item, check);
  if (i == nullptr) return 0xFFFFFFFF;
  DWORD previous = i->flags & MF_CHECKED;
  i->flags = (i->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return previous;
}

// Returns the previous grayed and disabled bits, or -1 when there is no such entry.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  Item* i = Find(menu, item, enable);
  if (i == nullptr) return -1;
  BOOL previous = static_cast<BOOL>(i->flags & (MF_GRAYED | MF_DISABLED));
  i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return previous;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  std::vector<Item>* items = ItemsOf(menu);
  Item* i = Find(menu, position, flags);
  if (i == nullptr) return FALSE;
  // Find returned a pointer into this same vector, so the difference from data() is the entry's
  // index.
  items->erase(items->begin() + (i - items->data()));
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  std::vector<Item>* items = ItemsOf(menu);
  return items == nullptr ? -1 : static_cast<int>(items->size());
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Item* i = Find(menu, item, flags);
  return i == nullptr ? 0xFFFFFFFF : i->flags;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto it = menus().windows.find(hwnd);
  if (it == menus().windows.end()) return FALSE;
  it->second->SetPlacement(insertAfter, x, y, cx, cy, flags);
  return TRUE;
}

namespace host {

// Calls GetSystemMenu first, so the window's items exist and ItemsOf cannot return null below.
std::vector<MenuEntry> SystemMenuEntries(HWND hwnd) {
  std::vector<MenuEntry> out;
  auto w = menus().windows.find(hwnd);
  if (w == menus().windows.end()) return out;
  HMENU menu = GetSystemMenu(hwnd, FALSE);
  for (const Item& i : *ItemsOf(menu)) {
    bool separator = (i.flags & MF_SEPARATOR) != 0;
    bool grayed = (i.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    // Command ids with 0xF in their top four bits are also grayed when the window reports the
    // command disabled. The window is asked with the low four bits cleared, so 0xF123 asks about
    // 0xF120.
    if (!separator && (i.id & 0xF000) == 0xF000 && !w->second->SystemCommandEnabled(i.id & 0xFFF0)) grayed = true;
    out.push_back({i.id, i.text, separator, (i.flags & MF_CHECKED) != 0, grayed});
  }
  return out;
}

void RegisterTopLevel(HWND hwnd, TopLevelWindow* window) { menus().windows[hwnd] = window; }

// Drops the menu with the window, so its tagged handle afterwards finds no items.
void UnregisterTopLevel(HWND hwnd) {
  menus().windows.erase(hwnd);
  menus().items.erase(hwnd);
}

}  // namespace host
}  // namespace win
