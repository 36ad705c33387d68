#pragma once
// The named settings dialog: the user picks, types or erases the name under which a window's
// settings are loaded or saved. It lists the names that the settings file holds for the asking
// window and answers the chosen name; it loads and saves nothing itself.
//
// The caller creates the dialog with its own window as owner, sets lbDescription's caption,
// calls ChooseSettingsName and frees the dialog afterwards:
//
//   auto* dialog = new settings::TfrmMixSettings(this);
//   dialog->lbDescription->SetCaption("Alle Mixer Einstellungen laden aus ...");
//   std::string name = settings::ChooseSettingsName(dialog, this, settings::kSettingsFileName);
//   dialog->Free();
//
// The asking window's caption names its sections ("<caption> <name>"). A window that saves and
// loads other windows under its own names (the control window: every mixer window) lists their
// captions in CoveredCaptions: erasing a name then erases their sections of that name too.
#include <memory>
#include <string>
#include <vector>

#include "controls/bilingual.h"
#include "host/forms/edit.h"
#include "host/forms/forms.h"
#include "host/forms/listbox.h"
#include "host/forms/panel.h"
#include "host/win/profile.h"
#include "settings/form_state.h"

namespace settings {

class TfrmMixSettings : public forms::TForm {
 public:
  explicit TfrmMixSettings(forms::TComponent* owner);
  ~TfrmMixSettings() override;
  const char* ClassName() const override { return "TfrmMixSettings"; }

  forms::TPanel* Panel1;
  controls::TExtLabel* lbDescription;
  forms::TEdit* edName;
  forms::TListBox* lstNames;
  controls::TExtButton* btnErase;
  controls::TExtButton* btnCancel;
  controls::TExtButton* btnOk;

  // The captions of the windows whose sections go with the asking window's names.
  std::vector<std::string> CoveredCaptions;

  void FormShow(forms::TObject* sender);
  void lstNamesClick(forms::TObject* sender);
  void lstNamesDblClick(forms::TObject* sender);
  void lstNamesKeyUp(forms::TObject* sender, forms::WORD& key, forms::TShiftState shift);
  void edNameKeyUp(forms::TObject* sender, forms::WORD& key, forms::TShiftState shift);
  // Asks "Löschen bestätigen"; on Yes erases the selected name's sections and the item. A write
  // the file refuses raises EIniFileException naming the file, and the item stays.
  void btnEraseClick(forms::TObject* sender);

 private:
  friend std::string ChooseSettingsName(TfrmMixSettings*, forms::TCustomForm*, const std::string&);
  // Set by ChooseSettingsName while the dialog is shown; outside it, erasing does nothing.
  forms::TCustomForm* askingWindow_ = nullptr;
  std::unique_ptr<win::TIniFile> file_;
};

// Fills the dialog's list with the asking window's setting names (sorted), shows the dialog
// modally and answers the text of edName when it closed with OK (double click and Enter
// included), otherwise an empty text. An empty answer means: do nothing.
std::string ChooseSettingsName(TfrmMixSettings* dialog, forms::TCustomForm* askingWindow, const std::string& fileName);

}  // namespace settings
