// The analog input window with four cards on a demo host, against the real card service:
//   BM_OpenAnalogInputs: from the click on the control window's box to the window shown with its
//     sources and gains read from the card (1,280 lamps, 32 faders, 68 source buttons);
//   BM_MeteringOneSecond: one second of the open window metering on its own timers; its CPU time
//     (this process: timer thread, peak polls through the driver module, lamps and painting) is
//     the CPU per second of metering;
//   BM_BareQtWindow: the floor of the opening, a bare Qt window with the same widgets built
//     directly: four card panels, each with eight meters of forty lamps (a widget each), eight
//     faders and seventeen source buttons, shown;
//   BM_BareQtWindowPainted: the same bare window shown and then painted, by handling the pending
//     events once as the control window does after opening a window (the opening above includes
//     that first paint; the bare window above is never painted).
// The last lines are the ratios of the medians: the opening against each floor.
#include <benchmark/benchmark.h>

#include <QRadioButton>
#include <QSlider>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "host/forms/forms.h"
#include "host/forms/host.h"
#include "mixer/frm_analog_inp.h"
#include "ratio_reporter.h"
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

// The floor's window: what the analog input window of four cards holds, as plain Qt widgets.
std::unique_ptr<QWidget> BareAnalogInputs() {
  constexpr int kCards = 4, kCardStep = 312, kPairs = 4, kLamps = 40;
  auto window = std::make_unique<QWidget>();
  window->setGeometry(0, 0, kCards * kCardStep + 16, 300);
  for (int card = 0; card < kCards; ++card) {
    auto* panel = new QWidget(window.get());
    panel->setGeometry(card * kCardStep + 4, 4, kCardStep - 4, 290);
    for (int pair = 0; pair < kPairs; ++pair) {
      const int left = pair * 78;
      for (int side = 0; side < 2; ++side) {
        auto* meter = new QWidget(panel);
        meter->setGeometry(left + 6 + side * 22, 6, 18, 163);
        for (int lamp = 0; lamp < kLamps; ++lamp) {
          auto* light = new QWidget(meter);
          light->setAttribute(Qt::WA_OpaquePaintEvent);
          light->setGeometry(1, 163 - 4 * (lamp + 1), 15, 3);
        }
        auto* fader = new QSlider(Qt::Vertical, panel);
        fader->setRange(0, 127);
        fader->setGeometry(left + 50 + side * 12, 6, 12, 163);
      }
      for (int source = 0; source < 4; ++source) {
        auto* button = new QRadioButton(QStringLiteral("Src"), panel);
        button->setGeometry(left + 4 + (source % 2) * 36, 190 + (source / 2) * 18, 36, 16);
      }
    }
    auto* button = new QRadioButton(QStringLiteral("Mon"), panel);
    button->setGeometry(4, 240, 60, 16);
  }
  window->show();
  return window;
}

// Builds and shows the bare window each iteration; `painted`: then paints it by handling the
// pending events once. Freeing it is not timed.
void BareWindowRounds(benchmark::State& state, bool painted) {
  if (!Host().ready) {
    state.SkipWithError("no demo host with four cards");
    return;
  }
  for (auto _ : state) {
    std::unique_ptr<QWidget> window = BareAnalogInputs();
    if (painted) win::host::ProcessPendingMessages();
    state.PauseTiming();
    window.reset();
    win::host::ProcessPendingMessages();
    state.ResumeTiming();
  }
}

void BM_BareQtWindow(benchmark::State& state) { BareWindowRounds(state, false); }
void BM_BareQtWindowPainted(benchmark::State& state) { BareWindowRounds(state, true); }
BENCHMARK(BM_BareQtWindow)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareQtWindowPainted)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)->ReportAggregatesOnly(true);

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
  return bench::RunWithRatios(
      argc, argv,
      {{"BM_OpenAnalogInputs", "BM_BareQtWindow", "opening the analog input window / bare Qt window"},
       {"BM_OpenAnalogInputs", "BM_BareQtWindowPainted", "opening the analog input window / bare Qt window painted"}});
}
