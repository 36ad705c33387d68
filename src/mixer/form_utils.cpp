// The system-menu extras, their command numbers, and the window placement helpers.
#include "mixer/form_utils.h"

#include <cstdint>
#include <map>
#include <unordered_map>

#include "host/forms/checkbox.h"
#include "host/win/gui/sysmenu.h"

namespace mixer {
namespace {

using namespace forms;

constexpr const char* kPanelEntryText = " Fenstersteuerung anzeigen";
constexpr const char* kInfoEntryText = " Info...";

// Above the settings commands 1 and 2, below the standard commands (0xF000 and up; the platform
// masks their low four bits).
constexpr win::UINT kFirstCommand = 0x100;
constexpr win::UINT kLastCommand = 0xEFFF;

// Gives each component a command number of its own for as long as it lives; a destroyed
// component's number becomes free again.
class CommandBook : public TComponent {
 public:
  CommandBook() : TComponent(nullptr) {}

  win::UINT Find(const TComponent* component) const {
    auto it = byComponent_.find(component);
    return it == byComponent_.end() ? 0 : it->second;
  }

  win::UINT CommandOf(TComponent* component) {
    if (win::UINT known = Find(component)) return known;
    win::UINT command = kFirstCommand;
    for (auto it = byCommand_.begin(); it != byCommand_.end() && it->first == command; ++it) ++command;
    if (command > kLastCommand) throw EComponentError("Keine freie Systemmenü-Nummer mehr");
    byCommand_[command] = component;
    byComponent_[component] = command;
    FreeNotification(component);
    return command;
  }

  TComponent* ComponentOf(win::UINT command) const {
    auto it = byCommand_.find(command);
    return it == byCommand_.end() ? nullptr : it->second;
  }

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation != opRemove) return;
    if (win::UINT command = Find(component)) {
      byCommand_.erase(command);
      byComponent_.erase(component);
    }
  }

 private:
  std::map<win::UINT, TComponent*> byCommand_;  // ordered, to find the lowest free number
  std::unordered_map<const TComponent*, win::UINT> byComponent_;
};

// One book for the program, never destroyed: components may outlive any owner of it.
CommandBook& Book() {
  static CommandBook* book = new CommandBook();
  return *book;
}

win::UINT CheckFlag(bool checked) { return checked ? win::MF_CHECKED : win::MF_UNCHECKED; }

win::HMENU SystemMenuOf(const TControl* control) {
  TCustomForm* window = GetParentForm(control);
  return window == nullptr ? 0 : win::GetSystemMenu(window->Handle(), win::FALSE);
}

// The order of the entries: by Left * 65536 + Top, each key taken once, keys up to 0 never.
std::vector<TCheckBox*> ChecksInMenuOrder(const TPanel* panel) {
  std::vector<TCheckBox*> ordered;
  std::int64_t last = 0;
  for (;;) {
    TCheckBox* next = nullptr;
    std::int64_t nextKey = 0;
    for (int i = 0; i < panel->ControlCount(); ++i) {
      auto* box = dynamic_cast<TCheckBox*>(panel->Controls(i));
      if (box == nullptr) continue;
      const std::int64_t key = std::int64_t{box->Left()} * 65536 + box->Top();
      if (key > last && (next == nullptr || key < nextKey)) {
        next = box;
        nextKey = key;
      }
    }
    if (next == nullptr) return ordered;
    ordered.push_back(next);
    last = nextKey;
  }
}

}  // namespace

win::UINT SystemMenuCommand(TComponent* component) { return component == nullptr ? 0 : Book().CommandOf(component); }

TComponent* SystemMenuComponent(win::UINT command) { return Book().ComponentOf(command); }

win::HMENU AddSystemMenuExtras(TPanel* panel, TComponent* info, bool extraSeparator) {
  const win::HMENU menu = SystemMenuOf(panel);
  win::AppendMenuA(menu, win::MF_SEPARATOR, 0, nullptr);
  for (TCheckBox* box : ChecksInMenuOrder(panel)) {
    win::AppendMenuA(menu, win::MF_STRING | CheckFlag(box->Checked()), SystemMenuCommand(box), box->Caption().c_str());
  }
  if (extraSeparator) win::AppendMenuA(menu, win::MF_SEPARATOR, 0, nullptr);
  win::AppendMenuA(menu, win::MF_SEPARATOR, 0, nullptr);
  win::AppendMenuA(menu, win::MF_STRING | CheckFlag(panel->Visible()), SystemMenuCommand(panel), kPanelEntryText);
  win::AppendMenuA(menu, win::MF_SEPARATOR, 0, nullptr);
  win::AppendMenuA(menu, win::MF_STRING, SystemMenuCommand(info), kInfoEntryText);
  return menu;
}

void UpdateSystemMenuItem(TControl* control) {
  if (control == nullptr) return;
  const win::UINT command = Book().Find(control);
  if (command == 0) return;  // no entry stands for it
  const win::HMENU menu = SystemMenuOf(control);
  const win::UINT flags = win::MF_BYCOMMAND | win::MF_STRING;
  if (auto* box = dynamic_cast<TCheckBox*>(control)) {
    win::ModifyMenuA(menu, command, flags | CheckFlag(box->Checked()), command, box->Caption().c_str());
  } else if (dynamic_cast<TPanel*>(control) != nullptr) {
    win::ModifyMenuA(menu, command, flags | CheckFlag(control->Visible()), command, kPanelEntryText);
  }
}

void SetStayOnTop(TCustomForm* window, bool on) {
  win::SetWindowPos(window->Handle(), on ? win::HWND_TOPMOST : win::HWND_NOTOPMOST, 0, 0, 0, 0,
                    win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOACTIVATE);
}

}  // namespace mixer
