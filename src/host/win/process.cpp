/*
 * Starts programs for ShellExecuteA and ShellExecuteExA and serves the process handles of the
 * latter. Start resolves the name through Resolve, checks the execute bits, builds the argument
 * list and spawns the program with posix_spawn. It then hands the pid to a Child whose reaper
 * thread records its end. ShellExecuteExA can register that Child in the process handle table,
 * which WaitForSingleObject, TerminateProcess, GetExitCodeProcess, GetProcessId and CloseHandle
 * look up. ExitWindowsEx only writes a request file into run/.
 */
#include "host/win/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/win/files.h"
#include "host/win/names.h"
#include "host/win/paths.h"
#include "host/win/process_args.h"
#include "host/win/process_lookup.h"
#include "host/win/process_child.h"

extern char** environ;

namespace win {
namespace {

namespace fs = std::filesystem;

// Start answers it as a DWORD; callers treat any answer above 32 as success and anything else as
// an error code.
constexpr HINSTANCE kStarted = 42;  // any value above 32 says "started"

using host::EndsWithNoCase;
using host::EqualNoCase;

bool IsRegularFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// A host program in the program folder: the name without ".exe", matched without regard to case
// (the exact spelling first).
std::optional<fs::path> FindHostProgram(std::string_view name) {
  std::string stem(name);
  // "Setup.EXE" becomes "Setup" and "notes.txt" is refused, while "setup" is searched as it
  // stands.
  if (EndsWithNoCase(stem, ".exe")) {
    stem.resize(stem.size() - 4);
  } else if (stem.find('.') != std::string::npos) {
    return std::nullopt;  // another kind of file (a module, a text): not a program of ours
  }
  if (stem.empty()) return std::nullopt;
  fs::path dir = host::BinDir();
  if (IsRegularFile(dir / stem)) return dir / stem;
  std::error_code ec;
  // When no exact spelling exists, the first case-insensitive match that the directory listing
  // yields wins; a folder that cannot be read gives no match.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (EqualNoCase(entry.path().filename().string(), stem) && IsRegularFile(entry.path())) return entry.path();
  }
  return std::nullopt;
}

struct Program {
  fs::path path;
  bool isRunDll = false;
};

// Where a file named in ShellExecute lies, or the error to answer.
std::optional<Program> Resolve(std::string_view file, DWORD& error) {
  error = ERROR_FILE_NOT_FOUND;
  // A separator or drive colon marks a Windows path: it is mapped and used as it stands, with no
  // search of other folders.
  if (file.find_first_of("\\/:") != std::string_view::npos) {
    fs::path mapped = host::MapPath(file);
    if (IsRegularFile(mapped)) return Program{mapped};
    return std::nullopt;
  }
  if (EqualNoCase(file, "rundll.exe") || EqualNoCase(file, "rundll")) {
    fs::path runner = host::BinDir() / "rundll";
    if (IsRegularFile(runner)) return Program{runner, true};
    return std::nullopt;
  }
  if (auto program = FindHostProgram(file)) return Program{*program};
  // "CALC.EXE" tries C:\WINDOWS\CALC.EXE, then C:\WINDOWS\SYSTEM\CALC.EXE.
  for (const std::string& dir : {host::WindowsDirectory(), host::SystemDirectory()}) {
    fs::path mapped = host::MapPath(dir + "\\" + std::string(file));
    if (IsRegularFile(mapped)) return Program{mapped};
  }
  return std::nullopt;
}

// Maps the error number that posix_spawn returns; any error not listed is reported as lack of
// memory.
DWORD SpawnErrorCode(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOEXEC:
      return ERROR_BAD_FORMAT;
    default:
      return ERROR_NOT_ENOUGH_MEMORY;
  }
}

// Starts the program; answers a code above 32 and the watched child, or the error code.
DWORD Start(const char* verb, const char* file, const char* parameters, const char* directory,
            std::shared_ptr<host::Child>& child) {
  // A null or empty verb counts as "open"; other verbs fail before the file is sought.
  if (verb && *verb && !EqualNoCase(verb, "open")) return static_cast<DWORD>(SE_ERR_NOASSOC);
  if (!file || !*file) return ERROR_FILE_NOT_FOUND;
  DWORD error = 0;
  std::optional<Program> program = Resolve(file, error);
  if (!program) return error;
  // Windows starts only programs; a file without any execute bit is not one (checked by mode,
  // since root passes every access() test).
  struct stat st {};
  // The mask 0111 accepts any one of the owner, group and other execute bits.
  if (stat(program->path.c_str(), &st) != 0 || (st.st_mode & 0111) == 0) return ERROR_ACCESS_DENIED;

  std::vector<std::string> args{program->path.string()};
  if (program->isRunDll) {
    // A null parameter string adds no argument; an empty one adds one empty argument.
    if (parameters) args.emplace_back(parameters);
  } else {
    std::vector<std::string> split = host::SplitParameters(parameters ? parameters : "");
    args.insert(args.end(), split.begin(), split.end());
  }
  std::vector<char*> argv;
  // argv points into the strings of args, which must stay unchanged until posix_spawn has
  // returned.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (directory && *directory) {
    fs::path dir = host::MapPath(directory);
    std::error_code ec;
    // A missing working folder fails the call before anything is spawned; the file actions are
    // released on this path too.
    if (!fs::is_directory(dir, ec)) {
      posix_spawn_file_actions_destroy(&actions);
      return ERROR_PATH_NOT_FOUND;
    }
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  }
  // The child starts with no blocked signals and default handling of SIGPIPE, whatever this
  // process set up for its own threads.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // The child gets this process's environment; posix_spawn answers an error number instead of
  // setting errno.
  int rc = posix_spawn(&pid, program->path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return SpawnErrorCode(rc);

  child = std::make_shared<host::Child>(pid);
  // Without a reaper thread the child would never be waited for, so it is killed and reaped at
  // once and no zombie stays.
  try {
    host::Child::Watch(child);
  } catch (const std::system_error&) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    child.reset();
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return kStarted;
}

}  // namespace

HINSTANCE ShellExecuteA(HWND /*owner*/, const char* verb, const char* file, const char* parameters,
                        const char* directory, int /*show*/) {
  std::shared_ptr<host::Child> child;
  // The local reference ends here; the reaper thread keeps the Child until its process has been
  // reaped.
  return Start(verb, file, parameters, directory, child);
}

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<host::Child> child;
  DWORD result = Start(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory, child);
  info->hInstApp = result;
  info->hProcess = 0;
  // Failure codes are 32 or less and go to the last error too.
  if (result <= 32) {
    SetLastError(result);
    return FALSE;
  }
  // Without the flag no handle is made, and only the reaper holds the Child.
  if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = host::AddProcessHandle(std::move(child));
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  std::shared_ptr<host::Child> child = host::FindProcessHandle(handle);
  if (!child) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // INFINITE waits without bound; 0 only checks whether the process has ended.
  bool ended = child->Wait(milliseconds == INFINITE ? std::nullopt : std::optional<DWORD>(milliseconds));
  return ended ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  std::shared_ptr<host::Child> child = host::FindProcessHandle(process);
  if (!child) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!child->Terminate(exitCode)) {
    SetLastError(ERROR_ACCESS_DENIED);  // the platform's answer for a process that has ended
    return FALSE;
  }
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  std::shared_ptr<host::Child> child = host::FindProcessHandle(process);
  if (!child || !exitCode) {
    // A known handle with no place for the code is a parameter error.
    SetLastError(child ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = child->ExitCode().value_or(STILL_ACTIVE);
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  // Only process handles of this table are known here; any other handle fails.
  if (!host::RemoveProcessHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD GetProcessId(HANDLE process) {
  std::shared_ptr<host::Child> child = host::FindProcessHandle(process);
  if (!child) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(child->Pid());
}

namespace host {
// Uses the same search as Start but skips its execute-bit check, and the error code is dropped.
std::optional<std::filesystem::path> ProgramFileOf(const char* file) {
  if (!file || !*file) return std::nullopt;
  DWORD error = 0;
  std::optional<Program> program = Resolve(file, error);
  if (!program) return std::nullopt;
  return program->path;
}
}  // namespace host

BOOL ExitWindowsEx(UINT flags, DWORD /*reserved*/) {
  DWORD error = 0;
  // EWX_REBOOT | EWX_FORCE, for example, is written as the line "6".
  if (!host::WriteFileAtomically(host::RunDir() / "restart-request", std::to_string(flags) + "\n", &error)) {
    SetLastError(error ? error : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

}  // namespace win
