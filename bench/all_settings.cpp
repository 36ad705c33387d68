// Saving and loading all settings under one name from the control window, with four cards on a
// demo host (the real driver module and card service): the time from the name chosen in the
// dialog (its OK) to the last window done, that is the control window's own section, then the five
// windows' sections, each followed by the pending messages.
//   - with every window open: each window saves or loads in place;
//   - with every window closed: each window is made for the moment, reads the card, saves or
//     loads, and is closed and freed again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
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

// Opens (or closes) all five windows; false when one did not follow.
bool SetAllWindows(shell::TMixControlWnd* control, bool open) {
  const std::array<forms::TCheckBox*, 5> boxes = {control->chkAnalogInputs, control->chkAnalogMonitors,
                                                  control->chkAnalogOutputs, control->chkDigitalInputs,
                                                  control->chkDigitalOutputs};
  for (forms::TCheckBox* box : boxes) box->SetChecked(open);
  win::host::ProcessPendingMessages();
  return std::all_of(boxes.begin(), boxes.end(), [open](forms::TCheckBox* box) { return box->Checked() == open; });
}

// Each run with every window open (1) and with every window closed (0): few, slow iterations.
void WithWindowsOpenAndClosed(benchmark::internal::Benchmark* b) {
  b->ArgName("open")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
  b->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
}

// state.range(0): 1 with every window open, 0 with every window closed.
void BM_SaveAllSettings(benchmark::State& state) {
  shell::TMixControlWnd* control = ControlWindow(state);
  if (control == nullptr) return;
  const bool open = state.range(0) == 1;
  if (!SetAllWindows(control, open)) {
    state.SkipWithError("the windows did not follow their boxes");
    return;
  }
  for (auto _ : state) control->SaveAllSettings("Bench");
  SetAllWindows(control, false);
}
BENCHMARK(BM_SaveAllSettings)->Apply(WithWindowsOpenAndClosed);

void BM_LoadAllSettings(benchmark::State& state) {
  shell::TMixControlWnd* control = ControlWindow(state);
  if (control == nullptr) return;
  const bool open = state.range(0) == 1;
  // The setting is saved as it is loaded: the load leaves the same windows open.
  if (!SetAllWindows(control, open)) {
    state.SkipWithError("the windows did not follow their boxes");
    return;
  }
  control->SaveAllSettings("Bench");
  for (auto _ : state) control->LoadAllSettings("Bench");
  if (!SetAllWindows(control, open)) state.SkipWithError("the load changed which windows are open");
  SetAllWindows(control, false);
}
BENCHMARK(BM_LoadAllSettings)->Apply(WithWindowsOpenAndClosed);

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
