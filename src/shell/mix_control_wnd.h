#pragma once
// The control window: the user's entry point. The notification icon opens it; its check boxes
// stand for the mixer windows and the configuration dialog. It discovers the cards when it is
// created.
#include <memory>
#include <span>
#include <string>

#include "config/config_record.h"
#include "controls/bilingual.h"
#include "host/forms/forms.h"
#include "mixer/input_pairs.h"
#include "mixer/mixer_messages.h"
#include "shell/program_windows.h"
#include "host/forms/panel.h"
#include "shell/window_kinds.h"

namespace shell {

// The notification icon's callback message, which reaches this window.
constexpr win::UINT WM_TRAY_CALLBACK = win::WM_USER + 102;
using mixer::AddSettingsMenuItems;
using mixer::CMD_LOAD_SETTINGS;
using mixer::CMD_SAVE_SETTINGS;
using mixer::WM_MIXER_CLOSED;

class TMixControlWnd : public forms::TForm {
 public:
  explicit TMixControlWnd(forms::TComponent* owner);
  const char* ClassName() const override { return "TMixControlWnd"; }

  // The window boxes (made from the table of kinds) and the other controls.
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

  // The driver's configuration record, filled by getconfig when the configuration dialog opens;
  // every configuration dialog works on it.
  config::TConfigRecord ConfigRecord;
  // The card's analog input pairs, shared by the analog input and input monitor windows.
  const std::shared_ptr<mixer::TInputPairs>& InputPairs() const { return inputPairs_; }

  void FormCreate(forms::TObject* sender);
  // Loads (shown) and saves (closed) the automatic section "Zelto": the Tag -1 boxes and the
  // geometry. Closing then unchecks every box, which closes every window the boxes stand for.
  void FormShow(forms::TObject* sender);
  void FormClose(forms::TObject* sender, forms::TCloseAction& action);
  // Every window box: checked, its kind's window is made and shown (or, when its creation
  // failed, the box unchecked again); unchecked, the window is closed and destroyed.
  void WindowBoxClick(forms::TObject* sender);
  void chkStayOnTopClick(forms::TObject* sender);
  // Checked: getconfig, then the dialog of the first card, not modal (nothing opens when
  // getconfig fails; the box stays checked). Unchecked: the dialog is closed and destroyed.
  void chkSettingsClick(forms::TObject* sender);
  void FormActiveChanged(forms::TObject* sender);

  // All settings under one name (the system menu's load and save entries; all_settings.cpp): the
  // control window's named section, then every mixer window's, also of the windows not open.
  void LoadAllSettings(const std::string& name);
  void SaveAllSettings(const std::string& name);

  // The mixer window kinds, one row each, in the order of all settings (window_kinds.h).
  static std::span<const TWindowKind> WindowKinds();
  // The window box of a kind.
  forms::TCheckBox* Box(const TWindowKind& kind) const;

 protected:
  void WndProc(forms::TMessage& message) override;

 private:
  void WMGetMinMaxInfo(forms::TMessage& message);
  void WMTrayCallback(forms::TMessage& message);
  void WMMixerClosed(forms::TMessage& message);
  void OpenOrCloseWindow(const TWindowKind& kind);
  // CMD_LOAD_SETTINGS and CMD_SAVE_SETTINGS: asks for the name, then loads or saves all settings.
  void WMSysCommand(forms::TMessage& message);
  void AllSettings(const std::string& name, bool load);
  // One mixer window's named section; a window that is not open is made, run through its show
  // handler without being shown, loaded or saved, and closed and freed again.
  void WindowNamedState(const TWindowKind& kind, const std::string& suffix, bool load);
  // Opens the window of every checked box that has none and closes the window of every unchecked
  // box that has one.
  void MatchWindowsToBoxes();
  // Set while all settings are loaded or saved: the pending messages handled in between cannot
  // start another run.
  bool allSettingsRunning_ = false;
  // Set while the run goes through the mixer windows, one of which it holds at a time (made for
  // the moment, or an open one under load): a box clicked meanwhile must not make or free a window
  // under it, so the boxes' state is put into effect when the run is through.
  bool windowsInRun_ = false;
  std::shared_ptr<mixer::TInputPairs> inputPairs_ = std::make_shared<mixer::TInputPairs>();
};

// Closes and destroys the control window, if it exists; from then on nothing refers to it.
void DestroyControlWindow();

}  // namespace shell
