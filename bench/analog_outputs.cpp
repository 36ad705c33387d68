// "Analog Outputs" with four cards on a demo host (the real driver module and card service):
//   - opening: from the control window's box click to the window shown with its levels and mute
//     states read from the card (the click handler's own end included);
//   - metering: one second of metering with the window open, a peak poll every 100 ms (one driver
//     message per pair, 16 pairs) and a meter tick every 40 ms, with the paint events handled
//     after each, as bench_meters does for its bare meters. One iteration is one second, so its
//     CPU time is the CPU time per second of metering.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "card/card_tables.h"
#include "host/forms/forms.h"
#include "host/forms/host.h"
#include "mixer/mixer_window.h"
#include "shell/mix_control_wnd.h"
#include "support/host_programs.h"
#include "support/temp_host.h"
#include "demo_control_window.h"

namespace {

using bench::ControlWindow;

void BM_OpenAnalogOutputs(benchmark::State& state) {
  shell::TMixControlWnd* control = ControlWindow(state);
  if (control == nullptr) return;
  for (auto _ : state) {
    control->chkAnalogOutputs->SetChecked(true);
    state.PauseTiming();
    if (shell::frmWaveLevel == nullptr || !shell::frmWaveLevel->Visible()) state.SkipWithError("the window did not open");
    control->chkAnalogOutputs->SetChecked(false);
    win::host::ProcessPendingMessages();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenAnalogOutputs)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

void BM_AnalogOutputsMetering(benchmark::State& state) {
  shell::TMixControlWnd* control = ControlWindow(state);
  if (control == nullptr) return;
  control->chkAnalogOutputs->SetChecked(true);
  mixer::TMixerWindow* window = shell::frmWaveLevel;
  if (window == nullptr || !window->Metering()) {
    state.SkipWithError("the window is not metering");
    return;
  }
  // The benchmark delivers the ticks and polls itself, so that each second has exactly its ten
  // polls and twenty-five ticks; the card keeps metering.
  win::timeKillEvent(window->TickTimer());
  win::timeKillEvent(window->PollTimer());
  const win::HWND handle = window->Handle();
  for (auto _ : state) {
    for (int ms = 20; ms <= 1000; ms += 20) {
      if (ms % 100 == 0) {
        win::SendMessageA(handle, mixer::WM_PEAK_POLL, 0, 0);
        win::host::ProcessPendingMessages();
      }
      if (ms % 40 == 0) {
        win::SendMessageA(handle, mixer::WM_METER_TICK, 0, 0);
        win::host::ProcessPendingMessages();
      }
    }
  }
  control->chkAnalogOutputs->SetChecked(false);
}
BENCHMARK(BM_AnalogOutputsMetering)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  // Headless unless told otherwise.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  shell::DestroyControlWindow();
  benchmark::Shutdown();
  return 0;
}
