#pragma once
// The form library's host-side access, for the automation channel, the broadcast delivery and the
// tests: the live forms, rendering, and input as a user would give it.
#include <string>
#include <vector>

#include <QImage>

#include "host/forms/application.h"
#include "host/forms/describe.h"

namespace forms::host {

// Every live form, in creation order (hidden ones too).
std::vector<TCustomForm*> TopLevelForms();
TCustomForm* FindForm(win::HWND handle);
// By name without regard to case; the first match.
TCustomForm* FindForm(const std::string& name);

// The form's client area as it looks now (works headless).
QImage RenderForm(TCustomForm* form);
bool SaveFormPng(TCustomForm* form, const std::string& path);

// Input through the control's peer, as the window system delivers it (positions inside the
// control). Handlers run and exceptions are reported as for real input.
enum class MouseAction { Press, Move, Release, DoubleClick };
void SimulateMouse(TControl* control, MouseAction action, TMouseButton button, int x, int y, TShiftState shift = 0);
// A left press and release at the control's centre.
void SimulateClick(TControl* control);
// Key press and release on the control (a windowed control, or the form of a graphic one).
void SimulateKey(TControl* control, WORD key, TShiftState shift = 0);
// The title bar's close button (WM_CLOSE): runs the form's close handling.
void SimulateClose(TCustomForm* form);
// A resize of the window by the user (the client size the window manager asks for).
void SimulateUserResize(TCustomForm* form, int clientWidth, int clientHeight);
// Chooses an entry of the form's system menu: WM_SYSCOMMAND with its identifier. False when the
// menu has no such entry or it is greyed.
bool ChooseSystemMenuEntry(TCustomForm* form, win::UINT id);
// The window system activated the form.
void ActivateForm(TCustomForm* form);
// The program gained or lost the focus to another program.
void SetApplicationActive(bool active);
// Lets the application run on after Run has ended (tests go through several runs in one process).
void ClearTerminated();

}  // namespace forms::host
