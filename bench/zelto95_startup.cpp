// Start-up of the mixer manager on a demo host: from exec to its notification icon being present,
// and the share of it that the driver's getstates command through the DLL runner takes, against
// its floor: a bare start of the same runner that does nothing (no command line: it refuses and
// ends), started the same way and waited for to its end. The last line is the ratio of the medians.
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <thread>

#include "card/config_bridge.h"
#include "card/driver_contract.h"
#include "card/driver_states.h"
#include "host/win/process.h"
#include "ratio_reporter.h"
#include "support/automated_program.h"
#include "support/host_programs.h"
#include "support/temp_host.h"

namespace {

struct DemoHost {
  zelto::test::TempHost host;
  bool ready = zelto::test::RunProgram("vcard", {"install", "--cards", "2"}) == 0;
  zelto::test::RunningCardService service;
};

DemoHost& Host() {
  static DemoHost demo;
  return demo;
}

void BM_StartToNotificationIcon(benchmark::State& state) {
  DemoHost& demo = Host();
  if (!demo.ready || !demo.service.Started()) {
    state.SkipWithError("no demo host");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    zelto::test::AutomatedProgram manager("zelto95", demo.host.Root());
    while (manager.Request({{"op", "tray"}}).value("icons").toArray().isEmpty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_StartToNotificationIcon)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

void BM_GetStatesThroughTheBridge(benchmark::State& state) {
  DemoHost& demo = Host();
  if (!demo.ready || !demo.service.Started()) {
    state.SkipWithError("no demo host");
    return;
  }
  for (auto _ : state) {
    card::TDriverStates states;
    benchmark::DoNotOptimize(card::CallDriverConfig(card::CFG_GETSTATES, &states, sizeof states));
  }
}
BENCHMARK(BM_GetStatesThroughTheBridge)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

void BM_BareRunnerStart(benchmark::State& state) {
  DemoHost& demo = Host();
  if (!demo.ready || !demo.service.Started()) {
    state.SkipWithError("no demo host");
    return;
  }
  for (auto _ : state) {
    win::SHELLEXECUTEINFOA info;
    info.fMask = win::SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = "rundll.exe";
    info.lpParameters = "";
    info.lpDirectory = "";
    info.nShow = win::SW_SHOWDEFAULT;
    if (!win::ShellExecuteExA(&info) || info.hInstApp <= 32) {
      state.SkipWithError("the runner did not start");
      return;
    }
    if (win::WaitForSingleObject(info.hProcess, 5000) != win::WAIT_OBJECT_0) {
      state.SkipWithError("the runner did not end");
    }
    win::CloseHandle(info.hProcess);
  }
}
BENCHMARK(BM_BareRunnerStart)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatio(argc, argv, "BM_GetStatesThroughTheBridge", "BM_BareRunnerStart",
                             "getstates through the bridge / bare runner start");
}
