#include "host/session/machine.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "host/win/host_folder.h"
#include "host/win/paths.h"
#include "host/win/process.h"

namespace session {
namespace {

// The program of the card and its driver, in the host's program folder.
constexpr const char* kCardProgram = "vcard";
// The card's driver module in the system directory, which the remover takes away.
constexpr const char* kCardDriver = "Zelto.DRV";
// Each of its commands ends within seconds (its own waits are bounded by 10 s); a hung one is
// ended, so that no logon waits for ever.
constexpr win::DWORD kCardCommandLimitMs = 30000;

std::string RunCardProgram(const std::string& parameters) {
  win::SHELLEXECUTEINFOA info;
  info.fMask = win::SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "open";
  info.lpFile = kCardProgram;
  info.lpParameters = parameters.c_str();
  info.nShow = win::SW_HIDE;
  const std::string what = std::string(kCardProgram) + " " + parameters;
  if (!win::ShellExecuteExA(&info)) {
    return what + ": cannot start it (error " + std::to_string(info.hInstApp) + ")";
  }
  std::string failure;
  if (win::WaitForSingleObject(info.hProcess, kCardCommandLimitMs) != win::WAIT_OBJECT_0) {
    win::TerminateProcess(info.hProcess, 1);
    failure = what + ": no answer within 30 s";
  } else {
    win::DWORD code = 0;
    win::GetExitCodeProcess(info.hProcess, &code);
    if (code != 0) failure = what + ": failed (exit status " + std::to_string(code) + ")";
  }
  win::CloseHandle(info.hProcess);
  return failure;
}

}  // namespace

std::string HostFolderRefusal() {
  try {
    std::error_code absent;
    if (!std::filesystem::exists(std::filesystem::symlink_status(win::host::HostFolder(), absent))) return {};
  } catch (const win::host::HostFolderRefused& refused) {
    return refused.what();
  }
  return win::host::HostFolderProblem();
}

bool HostLaidOut() {
  std::error_code ec;
  return std::filesystem::exists(win::host::HostFolder() / "registry.reg", ec);
}

int FirstLayoutCards(std::string* warning) {
  const char* text = std::getenv("ZELTO_CARDS");
  if (!text || !*text) return 1;
  const std::string value = text;
  if (value.size() == 1 && value[0] >= '1' && value[0] <= '4') return value[0] - '0';
  if (warning) *warning = "ZELTO_CARDS=\"" + value + "\" is not 1 to 4; laying out one card";
  return 1;
}

std::string LayOutHost(int cards) { return RunCardProgram("install --cards " + std::to_string(cards)); }

bool CardDriverInstalled() {
  std::error_code ec;
  return std::filesystem::is_regular_file(win::host::MapPath(win::host::SystemDirectory() + "\\" + kCardDriver), ec);
}

std::string StartCardService() {
  // A machine whose card driver was removed loads no driver at boot: its card does not come up.
  if (!CardDriverInstalled()) return {};
  // The host's copies of the installed driver modules first: after an upgrade of the programs the
  // card and its programs run the new driver, as a boot after a driver update does. A failure is
  // reported and the card still starts, on the driver the host holds.
  std::string failure = RunCardProgram("refresh");
  if (std::string started = RunCardProgram("start"); !started.empty()) {
    failure += (failure.empty() ? "" : "; ") + started;
  }
  return failure;
}

}  // namespace session
