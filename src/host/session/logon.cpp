/*
 * Reads the string values of the machine's Run key and starts each one's command through
 * ShellExecuteExA. SplitCommandLine splits a command into program and parameters, and FileToStart
 * decides which file the shell gets. RunEntryProgram turns that file into a program file without
 * starting anything. StartRunEntry starts it and returns the failure text, or an empty string on
 * success.
 */
#include "host/session/logon.h"

#include <filesystem>
#include <system_error>

#include "host/win/paths.h"
#include "host/win/process.h"
#include "host/win/process_lookup.h"
#include "host/win/registry.h"

namespace session {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// Turns the shell's error codes into readable reasons; other codes show up as their number.
std::string ShellError(win::HINSTANCE code) {
  switch (static_cast<win::DWORD>(code)) {
    case win::ERROR_FILE_NOT_FOUND:
      return "no such program";
    case win::ERROR_PATH_NOT_FOUND:
      return "no such folder";
    case win::ERROR_ACCESS_DENIED:
      return "not a program of this host";
    case win::ERROR_BAD_FORMAT:
      return "not a program";
    default:
      return "cannot start it (error " + std::to_string(code) + ")";
  }
}

}  // namespace

std::vector<RunEntry> RunEntries() {
  std::vector<RunEntry> entries;
  win::TRegistry reg;
  reg.SetRootKey(win::HKEY_LOCAL_MACHINE);
  if (!reg.OpenKeyReadOnly(kRunKey)) return entries;
  for (const std::string& name : reg.GetValueNames()) {
    win::DWORD type = 0;
    // The value is queried with null buffers only to learn its type, so values of any type other
    // than REG_SZ are skipped.
    if (win::RegQueryValueExA(reg.CurrentKey(), name.c_str(), nullptr, &type, nullptr, nullptr) != win::ERROR_SUCCESS ||
        type != win::REG_SZ) {
      continue;  // Windows runs string values only
    }
    entries.push_back({name, reg.ReadString(name)});
  }
  reg.CloseKey();
  return entries;
}

CommandLine SplitCommandLine(std::string_view text) {
  text = SkipBlanks(text);
  CommandLine line;
  std::size_t end = 0;
  // A quoted program runs to the closing quote, or to the end if there is none: "\"C:\\My
  // App\\a.exe\"  -x" gives program C:\My App\a.exe and parameters "-x"; unquoted, "a.exe -x y"
  // gives a.exe and "-x y".
  if (!text.empty() && text.front() == '"') {
    std::size_t close = text.find('"', 1);
    line.program = std::string(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    end = close == std::string_view::npos ? text.size() : close + 1;
  } else {
    while (end < text.size() && !IsBlank(text[end])) ++end;
    line.program = std::string(text.substr(0, end));
  }
  line.parameters = std::string(SkipBlanks(text.substr(end)));
  return line;
}

namespace {

// The file to hand to the shell for the entry's program, or why there is none.
std::string FileToStart(const CommandLine& line, std::string* failure) {
  if (line.program.empty()) {
    *failure = "no program named";
    return {};
  }
  std::string file = line.program;
  // Only a name with a path separator or drive colon is checked on disk; a bare name goes to the
  // shell as it is.
  if (file.find_first_of("\\/:") != std::string::npos) {
    const std::filesystem::path onDisk = win::host::MapPath(file);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(onDisk, ec)) {
      *failure = "no such program";
      return {};
    }
    // A file that is a program of its own runs as it is; a Windows program's file on this host
    // stands for the host program of its name.
    const auto perms = std::filesystem::status(onDisk, ec).permissions();
    const bool executable = (perms & std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
    // C:\Tools\clock.exe that is not executable on disk becomes plain "clock.exe".
    if (!executable) file = onDisk.filename().string();
  }
  return file;
}

}  // namespace

std::filesystem::path RunEntryProgram(const RunEntry& entry) {
  std::string failure;
  const std::string file = FileToStart(SplitCommandLine(entry.command), &failure);
  // Empty both when no file can be named and when ProgramFileOf finds no program for it.
  if (file.empty()) return {};
  return win::host::ProgramFileOf(file.c_str()).value_or(std::filesystem::path());
}

std::string StartRunEntry(const RunEntry& entry, pid_t* started) {
  const CommandLine line = SplitCommandLine(entry.command);
  std::string failure;
  const std::string file = FileToStart(line, &failure);
  if (file.empty()) return failure;
  win::SHELLEXECUTEINFOA info;
  // SEE_MASK_NOCLOSEPROCESS makes the shell return the process handle, which is needed for the
  // process id and closed right after.
  info.fMask = win::SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "open";
  info.lpFile = file.c_str();
  info.lpParameters = line.parameters.c_str();
  info.nShow = win::SW_SHOWNORMAL;
  if (!win::ShellExecuteExA(&info)) return ShellError(info.hInstApp);
  if (started) *started = static_cast<pid_t>(win::GetProcessId(info.hProcess));
  win::CloseHandle(info.hProcess);
  return {};
}

}  // namespace session
