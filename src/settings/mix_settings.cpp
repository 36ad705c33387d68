/*
 * Builds the named-settings dialog in code and runs it modally. ChooseSettingsName opens the
 * settings file, lists the names its sections hold for the asking window's caption, and answers
 * the edit's text on OK. The list handlers keep that text in step with the selected name. Erasing
 * works only while ChooseSettingsName holds the file and the asking window in the dialog, and both
 * are cleared on every way out.
 */
#include "settings/mix_settings.h"

#include "host/forms/accessibility.h"
#include "host/forms/make_control.h"
#include "host/win/gui/messagebox.h"
#include "host/win/scope.h"

namespace settings {
namespace {

// Each button sits in the right column at x 200, 75 by 25, and shows its German text, which is
// also kept as its German caption.
controls::TExtButton* MakeButton(TfrmMixSettings* form, const char* name, int top, const char* german,
                                 const char* english, int tabOrder) {
  auto* button = forms::MakeControl<controls::TExtButton>(form, form->Panel1, name, 200, top, 75, 25);
  button->SetCaption(german);
  button->SetCaptionEnglish(english);
  button->SetCaptionGerman(german);
  button->SetTabStop(true);
  button->SetTabOrder(tabOrder);
  return button;
}

// The setting name that a section holds for a window of this caption, or empty: the caption
// (compared with regard to case) and the one character after it are taken off the front.
std::string NameInSection(const std::string& section, const std::string& caption) {
  if (section.compare(0, caption.size(), caption) != 0) return "";
  // A section that is only the caption, or the caption plus one character, yields no name: with
  // caption "Analog", both "Analog" and "Analog " give empty, while "Analog Live" gives "Live".
  if (section.size() <= caption.size() + 1) return "";
  return section.substr(caption.size() + 1);
}

}  // namespace

TfrmMixSettings::TfrmMixSettings(forms::TComponent* owner) : forms::TForm(owner) {
  BeginLoading();
  SetName("frmMixSettings");
  SetCaption("ZELTO Mixer Setup");
  SetBorderStyle(forms::bsDialog);
  SetBorderIcons(forms::biSystemMenu);
  SetPosition(forms::poScreenCenter);
  SetClientWidth(282);
  SetClientHeight(311);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);

  Panel1 = forms::MakeControl<forms::TPanel>(this, this, "Panel1", 0, 0, 282, 311);
  Panel1->SetAlign(forms::alClient);
  Panel1->SetBevelInner(forms::bvRaised);
  Panel1->SetBevelOuter(forms::bvLowered);

  lbDescription = forms::MakeControl<controls::TExtLabel>(this, Panel1, "lbDescription", 8, 8, 180, 39);
  lbDescription->SetAutoSize(false);
  lbDescription->SetWordWrap(true);

  edName = forms::MakeControl<forms::TEdit>(this, Panel1, "edName", 8, 40, 185, 21);
  edName->SetTabStop(true);
  edName->SetTabOrder(0);
  edName->OnKeyUp = [this](forms::TObject* sender, forms::WORD& key, forms::TShiftState shift) {
    edNameKeyUp(sender, key, shift);
  };

  lstNames = forms::MakeControl<forms::TListBox>(this, Panel1, "lstNames", 8, 64, 185, 237);
  // Sorting orders the names however the file holds its sections, so FormShow's first item is the
  // first name in that order.
  lstNames->SetSorted(true);
  lstNames->SetItemHeight(13);
  lstNames->SetTabStop(true);
  lstNames->SetTabOrder(1);
  lstNames->OnClick = [this](forms::TObject* sender) { lstNamesClick(sender); };
  lstNames->OnDblClick = [this](forms::TObject* sender) { lstNamesDblClick(sender); };
  lstNames->OnKeyUp = [this](forms::TObject* sender, forms::WORD& key, forms::TShiftState shift) {
    lstNamesKeyUp(sender, key, shift);
  };
  // No label names the two for assistive technology; the description above them says what they hold.
  forms::host::SetAccessibleName(edName, "Name der Einstellung");
  forms::host::SetAccessibleName(lstNames, "Gespeicherte Einstellungen");

  btnErase = MakeButton(this, "btnErase", 220, "&Löschen", "&Remove", 2);
  btnErase->OnClick = [this](forms::TObject* sender) { btnEraseClick(sender); };
  btnCancel = MakeButton(this, "btnCancel", 248, "&Abbruch", "&Cancel", 3);
  // Escape closes the dialog with mrCancel, and Enter (through OK's Default) closes it with mrOk,
  // the only result that yields an answer.
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(forms::mrCancel);
  btnOk = MakeButton(this, "btnOk", 276, "&Ok", "&Ok", 4);
  btnOk->SetDefault(true);
  btnOk->SetModalResult(forms::mrOk);

  OnShow = [this](forms::TObject* sender) { FormShow(sender); };
  EndLoading();
}

TfrmMixSettings::~TfrmMixSettings() = default;

void TfrmMixSettings::FormShow(forms::TObject*) {
  // With no names the edit keeps its text; otherwise the first name is selected and proposed, so
  // an immediate OK answers it.
  if (lstNames->Items()->Count() == 0) return;
  lstNames->SetItemIndex(0);
  edName->SetText(lstNames->Items()->Strings(0));
}

void TfrmMixSettings::lstNamesClick(forms::TObject*) {
  const int index = lstNames->ItemIndex();
  // Without a selection the edit is cleared, which makes an OK answer empty.
  edName->SetText(index >= 0 ? lstNames->Items()->Strings(index) : std::string());
}

void TfrmMixSettings::lstNamesDblClick(forms::TObject* sender) {
  lstNamesClick(sender);
  // The edit takes the clicked name first, because the answer is the edit's text and not the
  // list's selection.
  SetModalResult(forms::mrOk);
}

void TfrmMixSettings::lstNamesKeyUp(forms::TObject* sender, forms::WORD& key, forms::TShiftState) {
  if (key == win::VK_DELETE) btnEraseClick(sender);
}

void TfrmMixSettings::edNameKeyUp(forms::TObject*, forms::WORD& key, forms::TShiftState) {
  if (key == win::VK_DOWN) lstNames->SetFocus();
}

void TfrmMixSettings::btnEraseClick(forms::TObject* sender) {
  const int position = lstNames->ItemIndex();
  // Nothing happens without a selected name, or outside ChooseSettingsName, where the asking
  // window and the file are unset.
  if (position < 0 || askingWindow_ == nullptr || !file_) return;
  const std::string name = lstNames->Items()->Strings(position);
  const std::string question =
      "Möchten Sie die unter \"" + name + "\" gespeicherten Einstellungen löschen?";
  if (win::MessageBoxA(Handle(), question.c_str(), "Löschen bestätigen", win::MB_YESNO | win::MB_ICONERROR) !=
      win::IDYES) {
    return;
  }
  // The sections go in one write; a refused write raises before the item leaves the list, and
  // the file keeps every section of the name.
  const std::string caption = askingWindow_->Caption();
  file_->EraseSection(caption + " " + name);
  for (const std::string& covered : CoveredCaptions) file_->EraseSection(covered + " " + name);
  file_->UpdateFile();

  lstNames->Items()->Delete(position);
  const int count = lstNames->Items()->Count();
  // Here count is the count after the removal: erasing the last of three items (position 2, count
  // 2) selects position 1. Erasing the only item (position 0, count 0) leaves no selection, and
  // lstNamesClick then clears the edit.
  if (position < count - 1) {
    lstNames->SetItemIndex(position);
  } else if (position > 0) {
    lstNames->SetItemIndex(position - 1);
  } else {
    lstNames->SetItemIndex(-1);
  }
  lstNamesClick(sender);
}

std::string ChooseSettingsName(TfrmMixSettings* dialog, forms::TCustomForm* askingWindow, const std::string& fileName) {
  // What is set here is cleared again, also when the modal loop ends by an exception.
  const win::host::ScopeExit endSession([dialog] {
    dialog->askingWindow_ = nullptr;
    dialog->file_.reset();
  });
  dialog->askingWindow_ = askingWindow;
  std::string result;
  dialog->file_ = std::make_unique<win::TIniFile>(fileName);

  const std::string& caption = askingWindow->Caption();
  // Only sections that start with the caption and carry a name after it are listed; the list is
  // not emptied first.
  for (const std::string& section : dialog->file_->ReadSections()) {
    std::string name = NameInSection(section, caption);
    if (!name.empty()) dialog->lstNames->Items()->Add(name);
  }

  // A typed name that is not in the list is answered too; any other modal result answers empty.
  if (dialog->ShowModal() == forms::mrOk) result = dialog->edName->Text();
  return result;
}

}  // namespace settings
