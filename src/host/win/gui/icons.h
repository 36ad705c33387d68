#pragma once
// Icons loaded by resource name. The program's two icons, "MAINICON" and "MIXERICON", are drawn
// by the host (a fader motif); other names fail.
#include <QIcon>

#include "host/win/gui/messages.h"

namespace win {

using HICON = std::uintptr_t;

// Loads a named icon resource; 0 when there is no such resource. The instance is not examined
// (the program's resources are the host's).
HICON LoadIconA(HINSTANCE instance, const char* name);
// Frees an icon; FALSE for an unknown handle.
BOOL DestroyIcon(HICON icon);

namespace host {
// The image of a live icon handle; a null icon for an unknown handle.
QIcon IconImage(HICON icon);
}  // namespace host

}  // namespace win
