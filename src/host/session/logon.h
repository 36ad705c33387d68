#pragma once
// What the machine does when its user logs on: the programs named under the registry's Run key
// are started, one after the other, in the order the key holds them.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace session {

// HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Run
inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

struct RunEntry {
  std::string name;     // the value's name ("ZeltoManager")
  std::string command;  // its text: a program and its parameters
};

// The string values of the Run key in stored order; none when the key is missing.
std::vector<RunEntry> RunEntries();

struct CommandLine {
  std::string program;     // as written, without the quotes
  std::string parameters;  // the rest, leading blanks removed
};

// A command line as the shell splits it: a program in double quotes ends at the closing quote (a
// quote that is never closed takes the rest), any other program at the first blank or tab.
CommandLine SplitCommandLine(std::string_view text);

// Starts one entry. A program named with a folder must exist on the host's disk; one named
// alone is looked for as the shell looks for it (the host's programs, then the Windows and
// system directories). On this host a Windows program file stands for the host program of the
// same name (C:\WINDOWS\SYSTEM\Zelto95.exe for zelto95), so a program starts exactly while its
// file is on the disk and its entry is under the key. Answers an empty text when the program
// started (its process id in *started, when asked for), else why it did not.
std::string StartRunEntry(const RunEntry& entry, pid_t* started = nullptr);

// The program file that the entry would start; empty when it would start none.
std::filesystem::path RunEntryProgram(const RunEntry& entry);

}  // namespace session
