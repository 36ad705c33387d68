#pragma once
// Which display platform a program of the host runs on. Where both an X server and a Wayland
// compositor are there (XWayland beside a Wayland desktop: both DISPLAY and WAYLAND_DISPLAY set)
// the programs run on X11: a Wayland client cannot place its windows, and every window of these
// programs comes back where its user left it. A platform the user chose (QT_QPA_PLATFORM) wins;
// with a Wayland compositor alone the programs are native Wayland clients.
#include <string>

namespace win::host {

// The platform to run on, given the environment's values (null for unset): "xcb" where X11 is to
// be taken over Wayland, "wayland" where a compositor stands alone, else empty (Qt's own choice
// stands).
std::string ChosenDisplayPlatform(const char* qpaPlatform, const char* display, const char* waylandDisplay);

// Sets QT_QPA_PLATFORM as chosen, before the Qt application is made; programs the process starts
// inherit the choice.
void ChooseDisplayPlatform();

}  // namespace win::host
