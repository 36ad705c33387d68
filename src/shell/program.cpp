#include "shell/program.h"

#include <pthread.h>
#include <signal.h>

#include <cstring>
#include <thread>

#include "card/config_bridge.h"
#include "card/driver_contract.h"
#include "card/driver_states.h"
#include "host/forms/forms.h"
#include "host/win/gui/icons.h"
#include "host/win/gui/messagebox.h"
#include "host/win/gui/notifyicon.h"
#include "mixer/program_links.h"
#include "shell/about_box.h"
#include "shell/main_window.h"
#include "shell/mix_control_wnd.h"

namespace shell {

namespace {

constexpr const char* kTip = "Einstellungen für Zelto";
// Shown when the driver's state cannot be asked at all: the record then holds nothing that could
// be read as a state.
constexpr const char* kStatesUnavailable =
    "Der Zustand des Zelto Treibers konnte nicht abgefragt werden.\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.";

// The host's shutdown (SIGTERM, SIGINT) ends the session: the program's loop ends as after a
// card's removal, and so does any box or modal dialog open at that moment, at start too (their
// nested loops would otherwise keep the program, and the system's shutdown, waiting). The
// signals are taken by a thread of their own, which only ends the session.
void WatchShutdownSignals() {
  sigset_t shutdownSignals;
  sigemptyset(&shutdownSignals);
  sigaddset(&shutdownSignals, SIGTERM);
  sigaddset(&shutdownSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &shutdownSignals, nullptr);
  std::thread([shutdownSignals] {
    int received = 0;
    sigwait(&shutdownSignals, &received);
    win::host::EndSession();
  }).detach();
}

bool LoopGoesOn() { return !QuitFlag && !win::host::SessionEnded(); }

win::NOTIFYICONDATAA NotifyIconRecord(win::HWND window, win::HICON icon) {
  win::NOTIFYICONDATAA data{};
  data.cbSize = win::kNotifyIconDataSize95;
  data.hWnd = window;
  data.uID = 0;
  data.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
  data.uCallbackMessage = WM_TRAY_CALLBACK;
  data.hIcon = icon;
  std::strncpy(data.szTip, kTip, sizeof data.szTip - 1);
  return data;
}

}  // namespace

int RunMixerManager() {
  WatchShutdownSignals();
  forms::TApplication* application = forms::Application();
  application->Initialize();
  application->SetTitle("ZELTO Manager");
  application->SetShowMainForm(false);

  card::TDriverStates states;
  if (!card::CallDriverConfig(card::CFG_GETSTATES, &states, sizeof states)) {
    win::MessageBoxA(0, kStatesUnavailable, "Zelto Fehler", win::MB_OK | win::MB_ICONERROR);
    return 1;
  }
  card::CheckDriverStates(states);
  if (states.Global != card::kStateReady || win::host::SessionEnded()) return 1;

  application->CreateForm(frmMain);
  application->CreateForm(MixControlWnd);
  application->CreateForm(AboutBox);
  mixer::InfoBox = [] { return static_cast<forms::TCustomForm*>(AboutBox); };

  // The tray icon is also every mixer window's icon, so it lives until the windows are gone.
  mixer::MixerIcon = win::LoadIconA(0, "MIXERICON");
  win::NOTIFYICONDATAA notifyIcon = NotifyIconRecord(MixControlWnd ? MixControlWnd->Handle() : 0, mixer::MixerIcon);
  if (win::Shell_NotifyIconA(win::NIM_ADD, &notifyIcon)) {
    while (LoopGoesOn()) application->HandleMessage();
    win::Shell_NotifyIconA(win::NIM_DELETE, &notifyIcon);
  }
  // After a card's removal or a shutdown signal the control window still stands: closing it saves
  // its state, closes every mixer window (each saving its own) and releases every control handle.
  DestroyControlWindow();
  win::DestroyIcon(mixer::MixerIcon);
  mixer::MixerIcon = 0;
  return 0;
}

}  // namespace shell
