/*
 * Appends a separator and the load and save settings commands, with German captions, to the menu
 * it is given.
 */
#include "mixer/mixer_messages.h"

#include "host/win/gui/sysmenu.h"

namespace mixer {

void AddSettingsMenuItems(win::HMENU menu) {
  win::AppendMenuA(menu, win::MF_SEPARATOR, 0, nullptr);
  win::AppendMenuA(menu, win::MF_STRING, CMD_LOAD_SETTINGS, " Einstellungen &laden ...");
  win::AppendMenuA(menu, win::MF_STRING, CMD_SAVE_SETTINGS, " Einstellungen sp&eichern ...");
}

}  // namespace mixer
