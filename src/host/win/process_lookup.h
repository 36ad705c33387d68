#pragma once
// What the host knows of the programs it starts: a process handle's id, and the file that a
// name given to ShellExecuteA stands for.
#include <filesystem>
#include <optional>

#include "host/win/types.h"

namespace win {

// The process id of a process handle of ShellExecuteExA; 0 for an unknown handle.
DWORD GetProcessId(HANDLE process);

namespace host {
// The file that ShellExecuteA would start for `file` (verb "open"); none where it finds nothing.
std::optional<std::filesystem::path> ProgramFileOf(const char* file);
}  // namespace host

}  // namespace win
