// The layout of a mixer window: sections, the check-box panel, size limits and the system menu.
#include <algorithm>

#include "host/win/scope.h"
#include "mixer/mixer_window.h"
#include "mixer/program_links.h"
#include "mixer/window_helpers.h"

namespace mixer {

// The height limit first: the window's size is clamped to it.
void TMixerWindow::GrowBy(int height) {
  kindHeightLimit_ += height;
  SetHeight(Height() + height);
}

void TMixerWindow::ShowSection(const TSection& section, bool show) {
  forms::TWinControl* main = MainPanel();
  // The main panel as its own section: the window changes by its whole height and nothing below
  // moves.
  if (section.panel == main) {
    if (show == main->Visible()) return;
    main->SetVisible(show);
    GrowBy(show ? main->Height() : -main->Height());
    return;
  }
  const int h = show ? section.height : -section.height;
  // Showing a section inside a hidden main panel brings the panel back first, growing the window
  // by its height.
  if (show && !main->Visible()) {
    main->Show();
    GrowBy(main->Height());
  }
  section.panel->SetVisible(show);
  // h is negative when hiding, so for a 50-pixel section each control below moves up or down by
  // 50.
  for (forms::TControl* below : section.below) below->SetTop(below->Top() + h);
  main->SetHeight(main->Height() + h);
  GrowBy(h);
  // Hiding the last visible section hides the main panel too, and its height, already reduced by
  // h, is taken off the window.
  if (!show) {
    const std::vector<forms::TControl*> sections = SectionPanels();
    const bool anyVisible = std::any_of(sections.begin(), sections.end(), [](auto* s) { return s->Visible(); });
    if (!anyVisible && main->Visible()) {
      main->Hide();
      GrowBy(-main->Height());
    }
  }
}

void TMixerWindow::CheckPanelToggle() {
  forms::TPanel* panel = CheckPanel();
  forms::TWinControl* main = MainPanel();
  // Hiding hands the room back and lets the main panel fill the client area; showing pins the main
  // panel at the top so the panel fills the room added below it.
  if (panel->Visible()) {
    panel->Hide();
    GrowBy(-panel->Height());
    panel->SetAlign(forms::alNone);
    main->SetAlign(forms::alClient);
  } else {
    main->SetAlign(forms::alTop);
    GrowBy(panel->Height());
    panel->SetAlign(forms::alClient);
    panel->Show();
  }
  UpdateSystemMenuItem(panel);
}

void TMixerWindow::WMGetMinMaxInfo(forms::TMessage& message) {
  if (!Ready()) {
    forms::TForm::WndProc(message);
    return;
  }
  // The height is pinned at kindHeightLimit_, so only the width can be dragged, from minTrackWidth
  // to FullWidth.
  auto* info = reinterpret_cast<win::MINMAXINFO*>(message.LParam);
  const int limit = kindHeightLimit_;
  info->ptMaxSize = {FullWidth(), limit};
  info->ptMaxPosition = {0, 0};
  info->ptMinTrackSize = {family_.minTrackWidth, limit};
  info->ptMaxTrackSize = {FullWidth(), limit};
  message.Result = 0;
}

void TMixerWindow::WMSysCommand(forms::TMessage& message) {
  forms::TForm::WndProc(message);
  const auto command = static_cast<win::UINT>(message.WParam);
  if (family_.namedSettings && command == CMD_SAVE_SETTINGS) {
    SaveNamedSettings(this);
    return;
  }
  if (family_.namedSettings && command == CMD_LOAD_SETTINGS) {
    // While loadingFlag_ is held, loaded positions do not relink faders in SliderChange.
    const win::host::FlagScope loading(loadingFlag_);
    LoadNamedSettings(this);
    return;
  }
  forms::TComponent* target = SystemMenuComponent(command);
  if (target == nullptr) return;
  if (target == CheckPanel()) {
    CheckPanelToggle();
  } else if (auto* box = dynamic_cast<forms::TCheckBox*>(target); box != nullptr && box->Owner() == this) {
    box->SetChecked(!box->Checked());
  } else if (forms::TCustomForm* info = InfoBox ? InfoBox() : nullptr; info != nullptr && target == info) {
    info->ShowModal();
  }
}

}  // namespace mixer
