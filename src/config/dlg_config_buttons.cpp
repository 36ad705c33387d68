// Apply, the dialog's buttons and its closing.
#include "card/config_bridge.h"
#include "config/dlg_config.h"
#include "host/win/gui/messagebox.h"
#include "mixer/mixer_messages.h"
#include "mixer/program_links.h"

namespace config {

namespace {

using F = TConfigField;

constexpr const char* kRestartNotice =
    "Sie müssen Windows neu starten, damit die Änderungen zu den verfügbaren DirectSound-Geräten übernommen werden.";
constexpr const char* kNotNow =
    "Die Einstellungen des Zelto Treibers können derzeit nicht geändert werden.\r\n"
    "Beenden Sie erst alle Anwendungen, welche die Zelto verwenden.";

}  // namespace

bool TdlgConfig::Apply() {
  if (!btnApply->Enabled()) return true;

  // Whether the answer is 0 does not depend on its byte order.
  std::int32_t answer = 0;
  static_assert(sizeof answer == card::kReconfigurableSize);
  bool applied = card::CallDriverConfig(card::CFG_RECONFIGURABLE, &answer, sizeof answer) && answer != 0;
  if (applied) {
    const TCardEntry before = record_.Entry(cardIndex_);
    if (before.Flag(F::RestrictedDev) != edit_.Flag(F::RestrictedDev) ||
        before.Value(F::RestrictedDevIndex) != edit_.Value(F::RestrictedDevIndex)) {
      win::MessageBoxA(Handle(), kRestartNotice, "Zelto Info", win::MB_OK | win::MB_ICONINFORMATION);
    }
    record_.SetEntry(cardIndex_, edit_);
    applied = card::CallDriverConfig(card::CFG_SETCONFIG, record_.Data(), record_.Size());
    // The record holds what the driver has: other dialogs send it with their own changes.
    if (!applied) record_.SetEntry(cardIndex_, before);
  }
  if (!applied) win::MessageBoxA(Handle(), kNotNow, "Fehler", win::MB_OK | win::MB_ICONERROR);
  return applied;
}

void TdlgConfig::btnApplyClick(forms::TObject*) {
  if (Apply()) btnApply->SetEnabled(false);
}

void TdlgConfig::btnOkClick(forms::TObject*) {
  applyOnClose_ = true;
  Close();
}

void TdlgConfig::btnCancelClick(forms::TObject*) { Close(); }

// However the dialog closes: OK applies first and stays open when that fails.
void TdlgConfig::FormClose(forms::TObject*, forms::TCloseAction& action) {
  if (applyOnClose_) {
    applyOnClose_ = false;
    if (!Apply()) {
      action = forms::caNone;
      return;
    }
  }
  PostClosed();
}

void TdlgConfig::btnNextClick(forms::TObject*) {
  if (IsLastCard()) return;
  auto alive = alive_;
  auto* next = new TdlgConfig(this, cardCount_, cardIndex_ + 1, record_);
  next->SetPosition(forms::poDesigned);
  next->SetBounds(Left() + 24, Top() + 24, next->Width(), next->Height());
  next->ShowModal();
  // The next dialog is ours: it went with us if we were destroyed meanwhile.
  if (*alive) next->Free();
}

void TdlgConfig::btnInfoClick(forms::TObject*) {
  if (mixer::InfoBox) {
    if (forms::TCustomForm* about = mixer::InfoBox()) about->ShowModal();
  }
}

// The control window owns the first dialog, each later dialog the one that opened it. Only the
// first dialog is the control window's; for the others the notice changes nothing there.
void TdlgConfig::PostClosed() {
  forms::TComponent* owner = Owner();
  while (auto* below = dynamic_cast<TdlgConfig*>(owner)) owner = below->Owner();
  if (auto* controlWindow = dynamic_cast<forms::TWinControl*>(owner)) {
    win::PostMessageA(controlWindow->Handle(), mixer::WM_MIXER_CLOSED, 0, static_cast<win::LPARAM>(Handle()));
  }
}

}  // namespace config
