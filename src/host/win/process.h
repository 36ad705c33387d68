#pragma once
// Starting programs and the restart request.
#include <string>

#include "host/win/types.h"

namespace win {

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWDEFAULT = 10;
constexpr DWORD SEE_MASK_NOCLOSEPROCESS = 0x40;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD STILL_ACTIVE = 259;
constexpr HINSTANCE SE_ERR_FNF = 2;
constexpr HINSTANCE SE_ERR_PNF = 3;
constexpr HINSTANCE SE_ERR_ACCESSDENIED = 5;
constexpr HINSTANCE SE_ERR_NOASSOC = 31;
constexpr DWORD ERROR_BAD_FORMAT = 11;  // the file is not a program

// Starts a program: "rundll.exe" (any case) is the host's DLL runner, which gets the whole
// parameter string as its one argument; other names are host programs in the host's program
// folder (name without ".exe", any case), then files of the Windows and system directories (or a
// Windows path), which get the parameters split at blanks outside double quotes. Only the verb
// "open" (or none) is known; the directory, when given, is a Windows path and becomes the working
// folder. Answers a value above 32 when the process started, 32 or less when not:
// SE_ERR_FNF, SE_ERR_PNF (no such directory), SE_ERR_ACCESSDENIED (no execute bit),
// ERROR_BAD_FORMAT (not a program), SE_ERR_NOASSOC (another verb). The host reaps every child it
// started, so no zombie is left.
HINSTANCE ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                        const char* directory, int show);

struct SHELLEXECUTEINFOA {
  DWORD cbSize = sizeof(SHELLEXECUTEINFOA);
  DWORD fMask = 0;
  HWND hwnd = 0;
  const char* lpVerb = nullptr;
  const char* lpFile = nullptr;
  const char* lpParameters = nullptr;
  const char* lpDirectory = nullptr;
  int nShow = SW_SHOWDEFAULT;
  HINSTANCE hInstApp = 0;
  HANDLE hProcess = 0;  // with SEE_MASK_NOCLOSEPROCESS: the process, to wait on or stop
};
BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info);
// Waits for a process handle to end: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL TerminateProcess(HANDLE process, UINT exitCode);
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);  // STILL_ACTIVE while running
BOOL CloseHandle(HANDLE handle);

constexpr UINT EWX_LOGOFF = 0;
constexpr UINT EWX_SHUTDOWN = 1;
constexpr UINT EWX_REBOOT = 2;
constexpr UINT EWX_FORCE = 4;
// Linux is not restarted: the request is recorded in run/restart-request (the flags in decimal,
// one line) and the call answers success.
BOOL ExitWindowsEx(UINT flags, DWORD reserved);

namespace host {
// An entry point that the DLL runner calls: the module's exported C function, given no window, the
// module's instance, the rest of the runner's command line and the show mode. The platform's
// entries return nothing; here a non-zero answer is the runner's exit status, so an entry can
// report a refused request.
using RunDllEntry = int (*)(HWND hwnd, HINSTANCE instance, const char* commandLine, int show);
}  // namespace host

}  // namespace win
