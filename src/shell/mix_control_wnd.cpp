/*
 * Builds and runs the control window, a fixed-size form whose check boxes open and close the mixer
 * windows and the configuration dialog. There is one box for each row of the window-kinds table,
 * plus a stay-on-top box and a settings box. Each window-box click goes through OpenOrCloseWindow,
 * which writes the kind's program-wide reference. WM_MIXER_CLOSED, sent when a window closes
 * itself, unchecks the matching box, so box and reference stay in step. Creation scans the cards
 * and disables every control when none is present; showing loads the automatic settings section
 * and closing saves it, both only with cards present.
 */
#include "shell/mix_control_wnd.h"

#include <algorithm>
#include <vector>

#include "card/card_tables.h"
#include "card/config_bridge.h"
#include "config/dlg_config.h"
#include "host/forms/make_control.h"
#include "host/win/gui/icons.h"
#include "host/win/gui/messagebox.h"
#include "host/win/scope.h"
#include "mixer/form_utils.h"
#include "mixer/mixer_window.h"
#include "settings/form_state.h"

namespace shell {

namespace {

// These sizes set the initial bounds and are also every size WMGetMinMaxInfo reports, so the
// window cannot be resized.
constexpr int kWidth = 182;
constexpr int kHeight = 180;
// The automatic section: the caption alone, the boxes of Tag -1 and the geometry.
constexpr std::int32_t kAutomaticMask = -1;

forms::TPanel* MakePanel(TMixControlWnd* form, const char* name, forms::TAlign align, int width, int height) {
  auto* panel = forms::MakeControl<forms::TPanel>(form, form, name, 0, 0, width, height);
  panel->SetAlign(align);
  panel->SetBevelInner(forms::bvRaised);
  panel->SetBevelOuter(forms::bvLowered);
  return panel;
}

// Every box starts with Tag -1, which puts it in the automatic section. The German caption is
// shown first, and both language captions are stored. The height is always 17.
controls::TExtCheckBox* MakeBox(TMixControlWnd* form, forms::TPanel* panel, const char* name, int left, int top,
                                int width, const char* german, const char* english) {
  auto* box = forms::MakeControl<controls::TExtCheckBox>(form, panel, name, left, top, width, 17);
  box->SetTag(-1);
  box->SetCaption(german);
  box->SetCaptionEnglish(english);
  box->SetCaptionGerman(german);
  return box;
}

}  // namespace

TMixControlWnd::TMixControlWnd(forms::TComponent* owner) : forms::TForm(owner) {
  BeginLoading();
  SetName("MixControlWnd");
  SetBorderStyle(forms::bsSingle);
  SetBorderIcons(forms::biSystemMenu | forms::biMinimize);
  SetBounds(Left(), Top(), kWidth, kHeight);
  SetIcon(win::LoadIconA(0, "MAINICON"));

  // The window boxes are made from the kinds table sorted by top, not in row order: with tops 5,
  // 39, 22, 60, 77 in the table, the order is analog inputs, monitors, outputs, digital input,
  // digital output.
  Panel1 = MakePanel(this, "Panel1", forms::alTop, 174, 99);
  // The boxes in the order in which they stand, which is the order of the settings file's keys.
  std::vector<const TWindowKind*> topDown;
  for (const TWindowKind& kind : WindowKinds()) topDown.push_back(&kind);
  std::ranges::sort(topDown, {}, [](const TWindowKind* kind) { return kind->box.top; });
  for (const TWindowKind* kind : topDown) {
    const TWindowBox& b = kind->box;
    controls::TExtCheckBox* box = MakeBox(this, Panel1, b.name, 8, b.top, 125, b.german, b.english);
    // Every window box shares this handler, which finds its kind by comparing the sender.
    box->OnClick = [this](forms::TObject* sender) { WindowBoxClick(sender); };
    // The box is stored through the row's member pointer, so the chk members for the window kinds
    // are set only here.
    this->*b.member = box;
  }
  Panel2 = MakePanel(this, "Panel2", forms::alBottom, 174, 27);
  chkStayOnTop =
      MakeBox(this, Panel2, "chkStayOnTop", 8, 5, 150, " Immer im &Vordergrund", " Always On &Top");
  chkStayOnTop->OnClick = [this](forms::TObject* sender) { chkStayOnTopClick(sender); };
  Panel3 = MakePanel(this, "Panel3", forms::alClient, 174, 27);
  chkSettings = MakeBox(this, Panel3, "chkSettings", 8, 5, 150, " &Einstellungen", " &Settings");
  // Tag 0 keeps the settings box out of the automatic section, which takes only Tag -1 boxes.
  chkSettings->SetTag(0);
  chkSettings->OnClick = [this](forms::TObject* sender) { chkSettingsClick(sender); };
  OnCreate = [this](forms::TObject* sender) { FormCreate(sender); };
  OnShow = [this](forms::TObject* sender) { FormShow(sender); };
  OnClose = [this](forms::TObject* sender, forms::TCloseAction& action) { FormClose(sender, action); };
  EndLoading();
}

void TMixControlWnd::FormCreate(forms::TObject*) {
  // An exception from discovery ends this handler here; the window still comes into being.
  card::ScanCardDevices();
  SetCaption("Zelto");
  if (!card::CardsPresent) {
    win::MessageBoxA(Handle(), "Zelto Treiber konnte nicht geöffnet werden.", "Fehler", win::MB_OK | win::MB_ICONERROR);
    // Every control the form owns is disabled, boxes and panels alike, so no window can be opened
    // without a card.
    for (int i = 0; i < ComponentCount(); ++i) {
      if (auto* control = dynamic_cast<forms::TControl*>(Components(i))) control->SetEnabled(false);
    }
  }
  // Activation in either direction reapplies the stay-on-top order. DestroyControlWindow clears
  // both handlers before the form goes.
  forms::Application()->OnActivate = [this](forms::TObject* sender) { FormActiveChanged(sender); };
  forms::Application()->OnDeactivate = [this](forms::TObject* sender) { FormActiveChanged(sender); };
  AddSettingsMenuItems(win::GetSystemMenu(Handle(), win::FALSE));
}

void TMixControlWnd::FormShow(forms::TObject*) {
  if (!card::CardsPresent) return;
  settings::LoadFormState(this, settings::kSettingsFileName, "", kAutomaticMask, true);
}

void TMixControlWnd::FormClose(forms::TObject*, forms::TCloseAction&) {
  if (!card::CardsPresent) return;
  settings::SaveFormState(this, settings::kSettingsFileName, "", kAutomaticMask, true);
  // This runs after the save, so the saved section still records which boxes were checked.
  // Unchecking then closes each window the boxes stand for.
  for (int i = 0; i < ComponentCount(); ++i) {
    if (auto* box = dynamic_cast<forms::TCheckBox*>(Components(i))) box->SetChecked(false);
  }
}

// Reads the box through the row's member pointer; the pointer is unset until the constructor has
// made the boxes.
forms::TCheckBox* TMixControlWnd::Box(const TWindowKind& kind) const { return this->*kind.box.member; }

void TMixControlWnd::WindowBoxClick(forms::TObject* sender) {
  // At most one kind matches, since each row names a different member.
  for (const TWindowKind& kind : WindowKinds()) {
    if (Box(kind) == sender) OpenOrCloseWindow(kind);
  }
}

void TMixControlWnd::OpenOrCloseWindow(const TWindowKind& kind) {
  if (windowsInRun_) return;  // put into effect when the run is through
  // Whatever happens, the messages the window's birth or end posted are handled before the
  // handler returns (also when an exception leaves it).
  const win::host::ScopeExit processPending([] { forms::Application()->ProcessMessages(); });
  forms::TCheckBox* box = Box(kind);
  // This is a reference to the program-wide pointer, so closing and the assignment below update
  // that pointer directly.
  mixer::TMixerWindow*& window = *kind.reference;
  if (!box->Checked()) {
    try {
      mixer::CloseAndFreeWindow(window);
    } catch (...) {
      // The window refused to close (its closing save failed): it stays open, and so does its box.
      if (window != nullptr) box->SetChecked(true);
      throw;
    }
    return;
  }
  // A checked box whose window already exists needs nothing.
  if (window != nullptr) return;
  try {
    window = kind.create(this);
  } catch (const win::EAbort&) {
    box->SetChecked(false);
    return;
  } catch (...) {
    box->SetChecked(false);
    throw;
  }
  // Ready is false when the window's creation handler failed. Unchecking then goes through the
  // box's click into the closing branch above.
  if (window->Ready()) {
    window->Show();
  } else {
    box->SetChecked(false);  // destroys the half-made window
  }
}

void TMixControlWnd::chkStayOnTopClick(forms::TObject*) {
  const win::HWND order = chkStayOnTop->Checked() ? win::HWND_TOPMOST : win::HWND_NOTOPMOST;
  constexpr win::UINT kKeepPlace = win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOACTIVATE;
  // Applies the order to this form and to every form it owns, the dialog and the factory-made
  // mixer windows included, without moving, resizing or activating any of them.
  win::SetWindowPos(Handle(), order, 0, 0, 0, 0, kKeepPlace);
  for (int i = 0; i < ComponentCount(); ++i) {
    if (auto* form = dynamic_cast<forms::TCustomForm*>(Components(i))) {
      win::SetWindowPos(form->Handle(), order, 0, 0, 0, 0, kKeepPlace);
    }
  }
}

void TMixControlWnd::chkSettingsClick(forms::TObject*) {
  if (!chkSettings->Checked()) {
    mixer::CloseAndFreeWindow(dlgConfig);
    return;
  }
  if (dlgConfig != nullptr) return;
  // When getconfig fails, the box stays checked with no dialog; only unchecking and checking again
  // retries.
  if (!card::CallDriverConfig(card::CFG_GETCONFIG, ConfigRecord.Data(), ConfigRecord.Size())) return;
  // The dialog works on card index 0 and on ConfigRecord, which getconfig has just filled.
  dlgConfig = new config::TdlgConfig(this, card::CardCount, 0, ConfigRecord);
  dlgConfig->Show();
}

// Does nothing once DestroyControlWindow has cleared MixControlWnd.
void TMixControlWnd::FormActiveChanged(forms::TObject* sender) {
  // Keeps topmost windows topmost while another application is active.
  if (MixControlWnd != nullptr) chkStayOnTopClick(sender);
}

// Handled messages return here without reaching the base WndProc.
void TMixControlWnd::WndProc(forms::TMessage& message) {
  switch (message.Msg) {
    case win::WM_GETMINMAXINFO:
      WMGetMinMaxInfo(message);
      return;
    case WM_TRAY_CALLBACK:
      WMTrayCallback(message);
      return;
    case WM_MIXER_CLOSED:
      WMMixerClosed(message);
      return;
    case win::WM_SYSCOMMAND:
      WMSysCommand(message);
      return;
    default:
      forms::TForm::WndProc(message);
  }
}

void TMixControlWnd::WMGetMinMaxInfo(forms::TMessage& message) {
  // LParam points at the system's MINMAXINFO. Pinning every size to kWidth by kHeight blocks
  // resizing and larger maximizing, and a result of 0 marks the message handled.
  auto* info = reinterpret_cast<win::MINMAXINFO*>(message.LParam);
  info->ptMaxSize = {kWidth, kHeight};
  info->ptMaxPosition = {0, 0};
  info->ptMinTrackSize = {kWidth, kHeight};
  info->ptMaxTrackSize = {kWidth, kHeight};
  message.Result = 0;
}

void TMixControlWnd::WMTrayCallback(forms::TMessage& message) {
  // Only a left double click on the tray icon, reported in LParam, restores and shows the window.
  if (message.LParam != win::WM_LBUTTONDBLCLK) return;
  SetWindowState(forms::wsNormal);
  Show();
}

// Must run with windowsInRun_ cleared, or OpenOrCloseWindow returns without acting. Only kinds
// whose box and reference disagree are touched.
void TMixControlWnd::MatchWindowsToBoxes() {
  std::vector<const TWindowKind*> ranked;
  for (const TWindowKind& kind : WindowKinds()) ranked.push_back(&kind);
  // Ranks 0, 4, 3, 1, 2 in table order give analog inputs, digital input, digital output,
  // monitors, analog outputs.
  std::ranges::sort(ranked, {}, &TWindowKind::matchRank);
  for (const TWindowKind* kind : ranked) {
    if (Box(*kind)->Checked() != (*kind->reference != nullptr)) OpenOrCloseWindow(*kind);
  }
}

void TMixControlWnd::WMMixerClosed(forms::TMessage& message) {
  // LParam carries the handle of the window that closed; zero matches nothing and is ignored.
  const auto closed = static_cast<win::HWND>(message.LParam);
  if (closed == 0) return;
  for (const TWindowKind& kind : WindowKinds()) {
    const mixer::TMixerWindow* window = *kind.reference;
    // Unchecking runs the box's click handler, which clears the reference through the closing
    // branch.
    if (window != nullptr && window->Handle() == closed) Box(kind)->SetChecked(false);
  }
  if (dlgConfig != nullptr && dlgConfig->Handle() == closed) chkSettings->SetChecked(false);
}

void DestroyControlWindow() {
  if (MixControlWnd == nullptr) return;
  forms::Application()->OnActivate = nullptr;
  forms::Application()->OnDeactivate = nullptr;
  // The global is cleared before Close so anything reading MixControlWnd during closing sees null;
  // Close runs FormClose, which saves and unchecks.
  TMixControlWnd* window = MixControlWnd;
  MixControlWnd = nullptr;
  window->Close();
  window->Free();
}

}  // namespace shell
