#pragma once
// Window messages and system-menu commands that the mixer windows and the control window share.
#include "controls/levelmeter.h"
#include "host/win/gui/messages.h"

namespace mixer {

// Posted by the 40 ms timer: every meter of the window takes the tick.
constexpr win::UINT WM_METER_TICK = controls::WM_METER_TICK;  // WM_USER + 1
// Posted by a closing mixer window (or the configuration dialog) to the control window; lParam is
// the window's handle.
constexpr win::UINT WM_MIXER_CLOSED = win::WM_USER + 100;
// Posted by the 100 ms timer: the window asks the card for its peaks.
constexpr win::UINT WM_PEAK_POLL = win::WM_USER + 101;

// System-menu commands of the settings entries.
constexpr win::UINT CMD_SAVE_SETTINGS = 1;
constexpr win::UINT CMD_LOAD_SETTINGS = 2;

// Appends a separator, " Einstellungen &laden ..." (CMD_LOAD_SETTINGS) and
// " Einstellungen sp&eichern ..." (CMD_SAVE_SETTINGS) to a system menu.
void AddSettingsMenuItems(win::HMENU menu);

}  // namespace mixer
