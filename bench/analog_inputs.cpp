// The analog input window with four cards on a demo host, against the real card service:
//   BM_OpenAnalogInputs: from the click on the control window's box to the window shown with its
//     sources and gains read from the card (1,280 lamps, 32 faders, 68 source buttons);
//   BM_MeteringOneSecond: one second of the open window metering on its own timers; its CPU time
//     (this process: timer thread, peak polls through the driver module, lamps and painting) is
//     the CPU per second of metering.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "host/forms/forms.h"
#include "host/forms/host.h"
#include "mixer/frm_analog_inp.h"
#include "shell/mix_control_wnd.h"
#include "shell/program_windows.h"
#include "support/host_programs.h"
#include "support/temp_host.h"

namespace {

struct DemoHost {
  zelto::test::TempHost host;
  bool installed = zelto::test::RunProgram("vcard", {"install", "--cards", "4"}) == 0;
  zelto::test::RunningCardService service;
  bool ready = false;

  DemoHost() {
    forms::Application()->Initialize();
    if (!installed || !service.Started()) return;
    shell::MixControlWnd = new shell::TMixControlWnd(nullptr);
    ready = shell::MixControlWnd->chkAnalogInputs->Enabled();
  }
  ~DemoHost() { shell::DestroyControlWindow(); }
};

DemoHost& Host() {
  static DemoHost demo;
  return demo;
}

void BM_OpenAnalogInputs(benchmark::State& state) {
  DemoHost& demo = Host();
  if (!demo.ready) {
    state.SkipWithError("no demo host with four cards");
    return;
  }
  forms::TCheckBox* box = shell::MixControlWnd->chkAnalogInputs;
  for (auto _ : state) {
    box->SetChecked(true);
    state.PauseTiming();
    if (shell::frmAnalogInp == nullptr || !shell::frmAnalogInp->Visible()) state.SkipWithError("not opened");
    box->SetChecked(false);
    win::host::ProcessPendingMessages();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenAnalogInputs)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MeteringOneSecond(benchmark::State& state) {
  DemoHost& demo = Host();
  if (!demo.ready) {
    state.SkipWithError("no demo host with four cards");
    return;
  }
  forms::TCheckBox* box = shell::MixControlWnd->chkAnalogInputs;
  box->SetChecked(true);
  if (shell::frmAnalogInp == nullptr || !shell::frmAnalogInp->Metering()) state.SkipWithError("not metering");
  for (auto _ : state) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) forms::Application()->HandleMessage();
  }
  box->SetChecked(false);
  win::host::ProcessPendingMessages();
}
BENCHMARK(BM_MeteringOneSecond)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
