// The control window's load and save of all settings under one name. Its own named section comes
// first (every named control, no geometry): on a load the window boxes' click handlers open and
// close the windows and the configuration dialog. Then each mixer window's named section (every
// named control and the geometry), in the order of the table of kinds (analog inputs, analog
// outputs, input monitors, digital input, digital output). A window that is not open is made for the moment without being
// shown; its show handler reads the card and its close handler keeps the loaded state as its
// automatic section, so a named setting reaches the card also for a window that stays closed.
//
// The whole run is one session of the settings file: every section it writes (the named ones on
// a save, the closing automatic ones on a load) reaches the disk in one replace at its end, or,
// when anything fails, not at all.
#include <exception>
#include <string>
#include <vector>

#include "card/card_tables.h"
#include "host/forms/application.h"
#include "host/win/exceptions.h"
#include "host/win/scope.h"
#include "mixer/form_utils.h"
#include "mixer/mixer_window.h"
#include "mixer/named_settings_link.h"
#include "settings/form_state.h"
#include "settings/settings_session.h"
#include "shell/mix_control_wnd.h"

namespace shell {

namespace {

// The load sets the check-box panel's visibility without adjusting the layout: a panel that
// changed is put back and switched by the check-panel toggle, which adjusts the window's height.
void LoadWindow(mixer::TMixerWindow* window, const TWindowKind& kind, const std::string& suffix) {
  const bool panelWasVisible = window->CheckPanel()->Visible();
  {
    const win::host::FlagScope loading = window->LoadingScope(kind.loadingFlag);
    settings::LoadFormState(window, settings::kSettingsFileName, suffix, 0, true);
  }
  if (window->CheckPanel()->Visible() != panelWasVisible) {
    window->CheckPanel()->SetVisible(panelWasVisible);
    window->CheckPanelToggle();
  }
}

void SaveWindow(mixer::TMixerWindow* window, const std::string& suffix) {
  settings::SaveFormState(window, settings::kSettingsFileName, suffix, 0, true);
}

// Closes and frees a window made for the moment; it is freed even when closing raises (the
// closing save refused by the file).
void CloseAndFreeAnyway(mixer::TMixerWindow*& window) {
  try {
    mixer::CloseAndFreeWindow(window);
  } catch (...) {
    forms::FreeAndNil(window);
    throw;
  }
}

}  // namespace

void TMixControlWnd::WMSysCommand(forms::TMessage& message) {
  forms::TForm::WndProc(message);
  const auto command = static_cast<win::UINT>(message.WParam);
  if (command != CMD_LOAD_SETTINGS && command != CMD_SAVE_SETTINGS) return;
  // Without a card the windows hold nothing of the card's: a save would overwrite a setting with
  // the windows' design state, and a load could not reach a card.
  if (!card::CardsPresent || allSettingsRunning_) return;
  const bool load = command == CMD_LOAD_SETTINGS;
  std::vector<std::string> covered;
  for (const TWindowKind& kind : WindowKinds()) covered.emplace_back(kind.caption);
  mixer::UseNamedSetting(
      this, load ? "Alle Mixer Einstellungen laden aus ..." : "Alle Mixer Einstellungen speichern als ...",
      [&](const std::string& name) { AllSettings(name, load); }, covered);
}

void TMixControlWnd::LoadAllSettings(const std::string& name) { AllSettings(name, true); }
void TMixControlWnd::SaveAllSettings(const std::string& name) { AllSettings(name, false); }

void TMixControlWnd::AllSettings(const std::string& name, bool load) {
  if (name.empty() || allSettingsRunning_) return;
  const win::host::FlagScope running(allSettingsRunning_);
  const std::string suffix = " " + name;
  settings::TSettingsSession session(settings::kSettingsFileName);
  if (load) {
    settings::LoadFormState(this, settings::kSettingsFileName, suffix, 0, false);
  } else {
    settings::SaveFormState(this, settings::kSettingsFileName, suffix, 0, false);
  }
  forms::Application()->ProcessMessages();
  try {
    const win::host::FlagScope windowsInRun(windowsInRun_);
    for (const TWindowKind& kind : WindowKinds()) {
      WindowNamedState(kind, suffix, load);
      forms::Application()->ProcessMessages();
    }
  } catch (...) {
    MatchWindowsToBoxes();
    throw;
  }
  MatchWindowsToBoxes();
  session.Commit();
}

void TMixControlWnd::WindowNamedState(const TWindowKind& kind, const std::string& suffix, bool load) {
  mixer::TMixerWindow*& window = *kind.reference;
  if (window != nullptr) {
    load ? LoadWindow(window, kind, suffix) : SaveWindow(window, suffix);
    return;
  }
  try {
    window = kind.create(this);
  } catch (const win::EAbort&) {
    return;  // a window whose handles cannot be opened has nothing to load or save
  }
  try {
    // A window whose creation stopped half-way is only freed again.
    if (window->Ready()) {
      window->FormShow(this);
      load ? LoadWindow(window, kind, suffix) : SaveWindow(window, suffix);
    }
  } catch (...) {
    CloseAndFreeAnyway(window);
    throw;
  }
  CloseAndFreeAnyway(window);
}

}  // namespace shell
