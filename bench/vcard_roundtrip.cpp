// The virtual card's paths, with the real driver module and card service: one driver message
// (module -> service -> answer, block written through the shared heap), and a getstates through
// the DLL runner process against a bare spawn of a trivial program; prints the medians' ratio.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "ratio_reporter.h"
#include "host/wave/wave.h"
#include "host/wave/wave_driver.h"
#include "host/win/heap16.h"
#include "host/win/process.h"
#include "support/temp_host.h"
#include "vcard/protocol/card_contract.h"
#include "vcard/protocol/wire.h"
#include "vcard/service/installer.h"

// posix_spawn is handed this process's environment, so the card service and the trivial program
// start with the benchmark's own variables.
extern char** environ;

namespace {

using namespace win;

// A host folder with two cards installed and the card service running as a child process.
class CardMachine {
 public:
  // host_ is constructed before this body runs, so the install and the service's socket live in
  // the temporary host folder.
  CardMachine() {
    vcard::InstallOptions options;
    options.cards = 2;
    std::string error;
    if (!vcard::Install(options, &error)) throw std::runtime_error(error);
    const std::string program = (zelto::test::BinDir() / "vcard").string();
    // The synthesized model: the round trip is measured without an audio server's work beside it.
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("serve"), const_cast<char*>("--audio"),
                    const_cast<char*>("model"), nullptr};
    if (posix_spawn(&service_, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
      throw std::runtime_error("cannot start the card service");
    }
    // About 2000 × 5 ms, so roughly ten seconds plus the failed calls, before giving up; each
    // attempt uses a fresh client.
    for (int attempt = 0; attempt < 2000; ++attempt) {
      vcard::Client client;
      vcard::Answer answer;
      // An empty request that gets an answer shows the service is accepting and replying, which is
      // all the wait needs.
      if (client.Connect(vcard::ServiceSocketPath()) && client.Call(vcard::RequestHeader{}, {}, answer)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    throw std::runtime_error("the card service did not answer");
  }
  // The wave drivers are unloaded while the service still runs, and the service is reaped here,
  // before host_ is destroyed after this body.
  ~CardMachine() {
    host::UnloadWaveDrivers();
    kill(service_, SIGTERM);
    waitpid(service_, nullptr, 0);
  }

 private:
  zelto::test::TempHost host_;
  pid_t service_ = 0;
};

// Stereo 16-bit at 44100 Hz: block align 2 × 2 = 4 bytes, so 44100 × 4 = 176400 bytes per second;
// cbSize 4 counts the four letters in extra.
struct ControlFormat {
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 4};
  char extra[5] = "CTRL";
};

// Opens device 0 with the control format, then sends the same message once per iteration; the
// first refusal skips the benchmark and ends the loop. The handle and block are released only
// after the loop.
void MessageRoundTrip(benchmark::State& state, UINT message, DWORD value) {
  CardMachine machine;
  ControlFormat control;
  HWAVEIN handle = 0;
  if (waveInOpen(&handle, 0, &control.format, 0, 0, 0) != MMSYSERR_NOERROR) {
    state.SkipWithError("cannot open a control handle");
    return;
  }
  DWORD block = WOWGlobalAllocLock16(GMEM_ZEROINIT, 8, nullptr);
  // A zero value passes the zeroed 8-byte block's 16-bit address instead, so the get messages have
  // somewhere to write their answer.
  const DWORD dw1 = value ? value : block;
  for (auto _ : state) {
    if (waveInMessage(handle, message, dw1, 0) != MMSYSERR_NOERROR) {
      state.SkipWithError("message refused");
      break;
    }
  }
  waveInClose(handle);
  WOWGlobalUnlockFree16(block);
}

void BM_GetInputGain(benchmark::State& state) { MessageRoundTrip(state, vcard::WIDM_GET_INPUT_GAIN, 0); }
BENCHMARK(BM_GetInputGain)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void BM_SetInputGain(benchmark::State& state) { MessageRoundTrip(state, vcard::WIDM_SET_INPUT_GAIN, 0x40004000); }
BENCHMARK(BM_SetInputGain)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void BM_GetPeaks(benchmark::State& state) { MessageRoundTrip(state, vcard::WIDM_GET_PEAKS, 0); }
BENCHMARK(BM_GetPeaks)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

// Eight uppercase hex digits, zero-padded: 0x1A2B becomes "00001A2B"; the ninth char holds the
// terminator.
std::string Hex8(DWORD value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// getstates as the mixer manager runs it: the runner started, the completion word awaited.
void BM_GetStatesThroughRunner(benchmark::State& state) {
  CardMachine machine;
  DWORD data = WOWGlobalAllocLock16(GMEM_ZEROINIT, 20, nullptr);
  DWORD done = WOWGlobalAllocLock16(GMEM_ZEROINIT, 4, nullptr);
  // Volatile, so the wait loop rereads the word the runner writes instead of keeping one load.
  auto* word = static_cast<volatile DWORD*>(WOWGetVDMPointer(done, 4, TRUE));
  // Both blocks are named by their 16-bit addresses: data after $ and the completion word after #.
  const std::string parameters = "Zelto.DRV,DriverConfig getstates $" + Hex8(data) + " #" + Hex8(done);
  for (auto _ : state) {
    *word = 0;
    // ShellExecuteA results of 32 or less mean the start failed; a start that never sets the word
    // would leave the wait below spinning.
    if (ShellExecuteA(0, nullptr, "rundll.exe", parameters.c_str(), "", SW_SHOWDEFAULT) <= 32) {
      state.SkipWithError("the runner did not start");
      break;
    }
    while (*word == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  WOWGlobalUnlockFree16(data);
  WOWGlobalUnlockFree16(done);
}
BENCHMARK(BM_GetStatesThroughRunner)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

// The floor for the runner: spawning /bin/true and reaping it, with nothing of the host in
// between.
void BM_BareSpawn(benchmark::State& state) {
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("posix_spawn failed");
      break;
    }
    waitpid(pid, nullptr, 0);
  }
}
BENCHMARK(BM_BareSpawn)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

// Prints the median real time of the runner's getstates over that of a bare spawn.
int main(int argc, char** argv) {
  return bench::RunWithRatio(argc, argv, "BM_GetStatesThroughRunner", "BM_BareSpawn",
                             "getstates through the runner / bare spawn");
}
