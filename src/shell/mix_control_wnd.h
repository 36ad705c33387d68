#pragma once
// The control window: the user's entry point. The notification icon opens it; its check boxes
// stand for the mixer windows and the configuration dialog. It discovers the cards when it is
// created.
#include "controls/bilingual.h"
#include "host/forms/forms.h"
#include "host/forms/panel.h"

namespace shell {

// The notification icon's callback message, which reaches this window.
constexpr win::UINT WM_TRAY_CALLBACK = win::WM_USER + 102;
// System menu commands of the settings items.
constexpr win::UINT CMD_SAVE_SETTINGS = 1;
constexpr win::UINT CMD_LOAD_SETTINGS = 2;

class TMixControlWnd : public forms::TForm {
 public:
  explicit TMixControlWnd(forms::TComponent* owner);
  const char* ClassName() const override { return "TMixControlWnd"; }

  forms::TPanel* Panel1;
  controls::TExtCheckBox* chkAnalogInputs;
  controls::TExtCheckBox* chkAnalogMonitors;
  controls::TExtCheckBox* chkAnalogOutputs;
  controls::TExtCheckBox* chkDigitalInputs;
  controls::TExtCheckBox* chkDigitalOutputs;
  forms::TPanel* Panel2;
  controls::TExtCheckBox* chkStayOnTop;
  forms::TPanel* Panel3;
  controls::TExtCheckBox* chkSettings;

  void FormCreate(forms::TObject* sender);
  void chkStayOnTopClick(forms::TObject* sender);
  void FormActiveChanged(forms::TObject* sender);

 protected:
  void WndProc(forms::TMessage& message) override;

 private:
  void WMGetMinMaxInfo(forms::TMessage& message);
  void WMTrayCallback(forms::TMessage& message);
};

extern TMixControlWnd* MixControlWnd;

// Appends a separator and the items to load and save all settings to a system menu.
void AddSettingsMenuItems(win::HMENU menu);

// Closes and destroys the control window, if it exists; from then on nothing refers to it.
void DestroyControlWindow();

}  // namespace shell
