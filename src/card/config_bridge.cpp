#include "card/config_bridge.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "card/driver_contract.h"
#include "host/win/heap16.h"
#include "host/win/process.h"
#include "host/win/types.h"

namespace card {
namespace {

const char* CommandWord(int code) {
  switch (code) {
    case CFG_GETSTATES: return "getstates";
    case CFG_RECONFIGURABLE: return "reconfigurable";
    case CFG_GETCONFIG: return "getconfig";
    case CFG_SETCONFIG: return "setconfig";
    default: return nullptr;
  }
}

// A zero-filled, locked block of 16-bit global memory with both of its addresses.
struct SharedBlock {
  std::uint32_t address = 0;  // 16:16, for the driver
  void* flat = nullptr;       // for this program

  bool Allocate(std::size_t size) {
    address = win::WOWGlobalAllocLock16(win::GMEM_ZEROINIT, static_cast<win::DWORD>(size), nullptr);
    if (address == 0) return false;
    flat = win::WOWGetVDMPointer(address, static_cast<win::DWORD>(size), win::TRUE);
    return flat != nullptr;
  }
  void Free() {
    if (address != 0) win::WOWGlobalUnlockFree16(address);
    address = 0;
    flat = nullptr;
  }
};

bool CompletionSet(const SharedBlock& done) {
  // The runner writes the word from another process; read it as the atomic it is there.
  return std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(done.flat)).load(std::memory_order_acquire) != 0;
}

enum class Outcome { Completed, NotStarted, Failed, RunnerStillAlive };

// Starts the runner and waits for the completion word, the runner's end or the time limit.
Outcome RunCommand(const std::string& parameters, const SharedBlock& done, int timeoutMs) {
  win::SHELLEXECUTEINFOA info;
  info.fMask = win::SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "rundll.exe";
  info.lpParameters = parameters.c_str();
  info.lpDirectory = "";
  info.nShow = win::SW_SHOWDEFAULT;
  if (!win::ShellExecuteExA(&info) || info.hInstApp <= 32) return Outcome::NotStarted;

  Outcome outcome = Outcome::Failed;
  const win::DWORD start = win::GetTickCount();
  for (;;) {
    if (CompletionSet(done)) {
      outcome = Outcome::Completed;
      break;
    }
    win::DWORD exitCode = win::STILL_ACTIVE;
    if (win::GetExitCodeProcess(info.hProcess, &exitCode) && exitCode != win::STILL_ACTIVE) {
      // The runner ended: it either completed just before (look once more) or never will.
      outcome = CompletionSet(done) ? Outcome::Completed : Outcome::Failed;
      break;
    }
    if (win::GetTickCount() - start >= static_cast<win::DWORD>(timeoutMs)) {
      win::TerminateProcess(info.hProcess, 1);
      // Only a runner that is gone can no longer write the blocks.
      outcome = win::WaitForSingleObject(info.hProcess, 5000) == win::WAIT_OBJECT_0 ? Outcome::Failed
                                                                                    : Outcome::RunnerStillAlive;
      break;
    }
    win::Sleep(kDriverConfigPollMs);
  }
  win::CloseHandle(info.hProcess);
  return outcome;
}

}  // namespace

std::string DriverConfigParameters(int code, std::uint32_t dataAddress, std::uint32_t doneAddress) {
  const char* word = CommandWord(code);
  if (!word) return {};
  char text[96];
  std::snprintf(text, sizeof text, "Zelto.DRV,DriverConfig %s $%08X #%08X", word, static_cast<unsigned>(dataAddress),
                static_cast<unsigned>(doneAddress));
  return text;
}

bool CallDriverConfig(int code, void* record, std::size_t size, int timeoutMs) {
  SharedBlock done;
  SharedBlock data;
  if (!done.Allocate(4) || !data.Allocate(size)) {
    done.Free();
    data.Free();
    return false;
  }
  std::memcpy(data.flat, record, size);

  const std::string parameters = DriverConfigParameters(code, data.address, done.address);
  const Outcome outcome = parameters.empty() ? Outcome::NotStarted : RunCommand(parameters, done, timeoutMs);
  if (outcome == Outcome::RunnerStillAlive) {
    // A runner that survived being stopped may still write: the blocks are left to it.
    return false;
  }
  if (outcome == Outcome::Completed) std::memcpy(record, data.flat, size);
  done.Free();
  data.Free();
  return outcome == Outcome::Completed;
}

}  // namespace card
