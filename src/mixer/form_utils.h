#pragma once
// Routines that the mixer windows and the control window share: cloning a card's controls for
// every further card, mirroring a window's section check boxes and its check-box panel in its
// system menu, keeping a window on top, and closing and destroying a window.
#include <functional>

#include "host/forms/form.h"
#include "host/forms/panel.h"

namespace mixer {

// Called with the window and each new control before it is placed. It may change the control
// (this is how a window numbers and names its clones) or set the reference to null: then the
// control is not placed and nothing inside it is cloned; it stays owned by the window.
using TCloneCallback = std::function<void(forms::TCustomForm* window, forms::TControl*& clone)>;

// Clones the named controls that stand directly in `source` into `target` (which may be `source`
// itself), shifted by the offsets, and the controls inside cloned panels and group boxes into
// their clones. Clones are owned by `window`, get no name (unless the callback names them) and
// carry the source's size and Tag and the properties of their class. The controls are visited in
// the source's control order, pending events handled before each; the new controls join `target`
// after the visit, pending events handled after each. Unnamed controls are skipped with all they
// contain, so a later pass for a further card clones the first card's controls only.
// A named control of a class that cannot be cloned raises EComponentError
// "CloneComponents: Komponentenklasse von <name> nicht implementiert."; the clones made before
// stay owned by the window and are not placed.
void CloneComponents(forms::TWinControl* source, forms::TWinControl* target, int offsetX, int offsetY,
                     forms::TCustomForm* window, const TCloneCallback& callback);

// The system-menu command that stands for a component (a section check box, the check-box panel,
// the info command's component): the same number for as long as the component lives, unique
// among all living components, never a standard command nor CMD_SAVE_SETTINGS or
// CMD_LOAD_SETTINGS. 0 for null.
win::UINT SystemMenuCommand(forms::TComponent* component);
// The component that a command stands for, or null.
forms::TComponent* SystemMenuComponent(win::UINT command);

// Appends to the system menu of the panel's window: a separator; one entry per check box that
// stands directly in the panel, by Left * 65536 + Top (ascending; a box whose key is not above 0,
// or equals an earlier box's, gets none), with its caption and check mark; a separator when
// `extraSeparator`; a separator and " Fenstersteuerung anzeigen", checked when the panel is
// visible; a separator and " Info..." with the info component's command. Answers the menu.
win::HMENU AddSystemMenuExtras(forms::TPanel* panel, forms::TComponent* info, bool extraSeparator);

// Brings the entry of a check box (its caption, checked when it is) or of the check-box panel
// (" Fenstersteuerung anzeigen", checked when visible) up to date. Nothing for null.
void UpdateSystemMenuItem(forms::TControl* control);

// Topmost or not, without moving, sizing or activating the window.
void SetStayOnTop(forms::TCustomForm* window, bool on);

// If the reference holds a window: closes it, clears the reference and destroys the window (the
// reference is clear while the window's destruction handlers run).
template <typename T>
void CloseAndFreeWindow(T*& window) {
  if (window == nullptr) return;
  window->Close();
  forms::FreeAndNil(window);
}

}  // namespace mixer
