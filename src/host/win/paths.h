#pragma once
// The host folder and the mapping of Windows paths onto it.
//
//   $ZELTO_HOST/drive_c/WINDOWS/          C:\WINDOWS
//   $ZELTO_HOST/drive_c/WINDOWS/SYSTEM/   C:\WINDOWS\SYSTEM
//   $ZELTO_HOST/drive_c/WINDOWS/INF/      setup information files
//   $ZELTO_HOST/registry.reg              the registry
//   $ZELTO_HOST/run/                      sockets, the 16-bit heap, locks, restart request
//
// ZELTO_HOST is read on every call (tests switch it per test); the default is
// $XDG_DATA_HOME/zelto-host, else ~/.local/share/zelto-host. Missing folders of the layout are
// created on first use. The host folder and run/ must be the user's own (host_folder.h): the
// calls below raise HostFolderRefused on one that is not.
#include <filesystem>
#include <string>
#include <string_view>

#include "host/win/types.h"

namespace win {

// The Windows directory "C:\WINDOWS" and the system directory "C:\WINDOWS\SYSTEM", copied into
// buffer (with terminating zero) when it is large enough. Answers the length without the zero,
// or the size needed (with the zero) when the buffer is too small.
UINT GetWindowsDirectoryA(char* buffer, UINT size);
UINT GetSystemDirectoryA(char* buffer, UINT size);

namespace host {

std::filesystem::path HostRoot();     // the host folder, layout created on demand
std::filesystem::path HostFolder();   // the host folder as configured; nothing is created
std::filesystem::path RunDir();       // $ZELTO_HOST/run
std::filesystem::path RegistryFile(); // $ZELTO_HOST/registry.reg
// Folder for Unix sockets: run/, or a folder under $XDG_RUNTIME_DIR (else /tmp) named after a
// hash of the host folder when run/ is too deep for the 108-byte socket path limit.
std::filesystem::path SocketDir();
// Folder of the host's own programs (rundll, vcard, the driver module as built): $ZELTO_BIN when
// set, else the folder of the running executable.
std::filesystem::path BinDir();

std::string WindowsDirectory();  // "C:\WINDOWS"
std::string SystemDirectory();   // "C:\WINDOWS\SYSTEM"

// Maps a Windows path onto the host folder. Drive "C:" (any case) is drive_c; a path without a
// drive is relative to the Windows directory; '\' and '/' both separate; "." and ".." are
// resolved; trailing separators are ignored. Each existing component is matched without regard
// to case (the exact name is tried first); components that do not exist keep their spelling.
std::filesystem::path MapPath(std::string_view windowsPath);

// The reverse, for host paths inside drive_c ("C:\WINDOWS\SYSTEM\Zelto.DRV"); empty otherwise.
std::string ToWindowsPath(const std::filesystem::path& hostPath);

}  // namespace host
}  // namespace win
