#pragma once
// Icons loaded by resource name. The program's two icons, "MAINICON" and "MIXERICON", are drawn
// by the host (a fader motif); other names fail.
#include <QIcon>

#include <string_view>

#include "host/win/gui/messages.h"

class QPainter;

namespace win {

using HICON = std::uintptr_t;

// Loads a named icon resource; 0 when there is no such resource. The instance is not examined
// (the program's resources are the host's).
HICON LoadIconA(HINSTANCE instance, const char* name);
// Frees an icon; FALSE for an unknown handle.
BOOL DestroyIcon(HICON icon);

namespace host {
// Paints a named icon ("MAINICON", "MIXERICON") size units wide and high onto any paint device:
// the program's windows, and the desktop's icon files made from the same drawing at build time.
// False for another name.
bool PaintIcon(std::string_view name, QPainter& painter, int size);
// The image of a live icon handle; a null icon for an unknown handle.
QIcon IconImage(HICON icon);
}  // namespace host

}  // namespace win
