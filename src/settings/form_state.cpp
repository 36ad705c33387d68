#include "settings/form_state.h"

#include <optional>
#include <string_view>

#include "controls/bilingual.h"
#include "controls/slider.h"
#include "host/forms/application.h"
#include "host/forms/checkbox.h"
#include "host/forms/combobox.h"
#include "host/forms/edit.h"
#include "host/forms/pagecontrol.h"
#include "host/forms/panel.h"
#include "host/forms/speedbutton.h"
#include "host/win/exceptions.h"
#include "host/win/files.h"
#include "host/win/profile.h"
#include "settings/settings_session.h"

namespace settings {
namespace {

using controls::TExtSpeedButton;
using controls::TSlider;
using forms::TCheckBox;
using forms::TComboBox;
using forms::TComponent;
using forms::TEdit;
using forms::TPageControl;
using forms::TPanel;
using forms::TSpeedButton;
using win::TIniFile;

bool Selected(const TComponent* component, std::int32_t tagMask) {
  if (component->Name().empty()) return false;
  return tagMask == 0 || (component->Tag() & tagMask) == tagMask;
}

// A header line holds the name up to its last ']', so ']' is safe; a line break is not, nor a
// character that the file's code page turns into '?'.
bool FileCanHold(std::string_view section) {
  if (section.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  return win::host::Cp1252ToUtf8(win::host::Utf8ToCp1252(section)) == section;
}

std::string SectionOf(const forms::TCustomForm* window, const std::string& fileName, const std::string& suffix) {
  std::string section = window->Caption() + suffix;
  if (!FileCanHold(section)) {
    throw win::EIniFileException("Der Name kann nicht als Abschnitt in " + fileName +
                                 " stehen: er enthält einen Zeilenumbruch oder ein Zeichen außerhalb des "
                                 "Windows-Zeichensatzes.");
  }
  return section;
}

// Reads and sets one component's value; false when its kind is not stored. The fader comes
// first: it is a panel by descent but has a kind of its own.
bool LoadComponent(const TIniFile& file, const std::string& section, TComponent* component) {
  const std::string& key = component->Name();
  if (auto* fader = dynamic_cast<TSlider*>(component)) {
    fader->SetPosition(file.ReadInteger(section, key, fader->Position()));
  } else if (auto* check = dynamic_cast<TCheckBox*>(component)) {
    check->SetChecked(file.ReadBool(section, key, check->Checked()));
  } else if (auto* panel = dynamic_cast<TPanel*>(component)) {
    panel->SetVisible(file.ReadBool(section, key, panel->Visible()));
  } else if (auto* edit = dynamic_cast<TEdit*>(component)) {
    edit->SetText(file.ReadString(section, key, edit->Text()));
  } else if (auto* pages = dynamic_cast<TPageControl*>(component)) {
    pages->SetActivePageIndex(file.ReadInteger(section, key, 0));
  } else if (auto* button = dynamic_cast<TSpeedButton*>(component)) {
    const bool down = file.ReadBool(section, key, button->Down());
    // The bilingual button's own setter, so that its OnDown follows a change to down.
    if (auto* bilingual = dynamic_cast<TExtSpeedButton*>(button)) {
      bilingual->SetDown(down);
    } else {
      button->SetDown(down);
    }
    // Setting Down runs no handler; the stored routing and modes reach the card through the
    // click handler, which runs after every set, whether the state changed or not.
    button->Click();
  } else if (auto* combo = dynamic_cast<TComboBox*>(component)) {
    combo->SetItemIndex(file.ReadInteger(section, key, combo->ItemIndex()));
  } else {
    return false;
  }
  return true;
}

void SaveComponent(TIniFile& file, const std::string& section, const TComponent* component) {
  const std::string& key = component->Name();
  if (auto* fader = dynamic_cast<const TSlider*>(component)) {
    file.WriteInteger(section, key, fader->Position());
  } else if (auto* check = dynamic_cast<const TCheckBox*>(component)) {
    file.WriteBool(section, key, check->Checked());
  } else if (auto* panel = dynamic_cast<const TPanel*>(component)) {
    file.WriteBool(section, key, panel->Visible());
  } else if (auto* edit = dynamic_cast<const TEdit*>(component)) {
    file.WriteString(section, key, edit->Text());
  } else if (auto* pages = dynamic_cast<const TPageControl*>(component)) {
    const int index = pages->ActivePageIndex();
    if (index < 0) throw win::EAbort();
    file.WriteInteger(section, key, index);
  } else if (auto* button = dynamic_cast<const TSpeedButton*>(component)) {
    file.WriteBool(section, key, button->Down());
  } else if (auto* combo = dynamic_cast<const TComboBox*>(component)) {
    file.WriteInteger(section, key, combo->ItemIndex());
  }
}

}  // namespace

void LoadFormState(forms::TCustomForm* window, const std::string& fileName, const std::string& suffix,
                   std::int32_t tagMask, bool geometry) {
  const std::string section = SectionOf(window, fileName, suffix);
  std::optional<TIniFile> own;
  TIniFile* running = TSettingsSession::Running(fileName);
  const TIniFile& file = running != nullptr ? *running : own.emplace(fileName);
  // Handlers that run between components may add or destroy components: the count is taken anew.
  for (int i = 0; i < window->ComponentCount(); ++i) {
    TComponent* component = window->Components(i);
    if (!Selected(component, tagMask)) continue;
    if (LoadComponent(file, section, component)) forms::Application()->ProcessMessages();
  }
  if (!geometry) return;
  window->SetTop(file.ReadInteger(section, "Top", window->Top()));
  window->SetLeft(file.ReadInteger(section, "Left", window->Left()));
  window->SetWidth(file.ReadInteger(section, "Width", window->Width()));
  window->SetHeight(file.ReadInteger(section, "Height", window->Height()));
  window->SetShowHint(file.ReadInteger(section, "Hints", window->ShowHint() ? 1 : 0) != 0);
}

void SaveFormState(forms::TCustomForm* window, const std::string& fileName, const std::string& suffix,
                   std::int32_t tagMask, bool geometry) {
  const std::string section = SectionOf(window, fileName, suffix);
  // The keys gather in memory and go to disk in one replace at the end (of the save, or of the
  // running session): a save that ends part way (the silent abort) or that the file system
  // refuses leaves the file as it was.
  std::optional<TIniFile> own;
  TIniFile* running = TSettingsSession::Running(fileName);
  TIniFile& file = running != nullptr ? *running : own.emplace(fileName);
  for (int i = 0; i < window->ComponentCount(); ++i) {
    const TComponent* component = window->Components(i);
    if (Selected(component, tagMask)) SaveComponent(file, section, component);
  }
  if (geometry) {
    file.WriteInteger(section, "Top", window->Top());
    file.WriteInteger(section, "Left", window->Left());
    file.WriteInteger(section, "Width", window->Width());
    file.WriteInteger(section, "Height", window->Height());
    file.WriteInteger(section, "Hints", window->ShowHint() ? 1 : 0);
  }
  if (running == nullptr) file.UpdateFile();
}

}  // namespace settings
