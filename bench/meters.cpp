// A full four-card set of level meters (80 TLevelMeter: 32 in the analog input window, 32 in the
// analog output window, 8 each in the two digital windows) metering for one second: a Level for
// every meter every 100 ms and a tick every 40 ms, with the paint events handled after each, on
// the offscreen platform. One iteration is one second of metering, so its CPU time is the CPU time
// per second of metering.
//
// Four ways of repainting are compared (the argument):
//   0  each lamp repaints its own rectangle when it switches, drawn over the bar graph beneath it
//      (a lamp that does not claim its rectangle as opaque);
//   1  the same with opaque lamps, so nothing beneath a lamp is painted again (as lamps are built);
//   2  a meter whose lamps switched repaints as a whole, all its lamps (drawn over it) with it;
//   3  as 1, but the lamp's window claims opaque painting without filling its background first.
// Counters: lamp paint events and lamps switched per tick and per level poll, bar graph paint
// events per tick.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <vector>

#include "controls/levelmeter.h"
#include "host/forms/forms.h"
#include "host/forms/panel.h"
#include "support/temp_host.h"

namespace {

using namespace forms;
using namespace controls;

enum Repaint { kLampsOverBar = 0, kOpaqueLamps = 1, kWholeBar = 2, kOpaqueNoFill = 3 };

// Counts the paint events of lamps and of bar graphs.
class PaintCounter : public QObject {
 public:
  std::unordered_set<const QObject*> lamps, bars;
  long lampPaints = 0, barPaints = 0;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      if (lamps.count(watched) != 0) ++lampPaints;
      if (bars.count(watched) != 0) ++barPaints;
    }
    return false;
  }
};

// The four windows' meters, as the windows lay them out: pair columns of 53 x 176 with a left
// and a right meter (18 x 163, lamps 5 high: 40 lamps, 1 red, 12 orange, hold 3000 ms / 40 ms).
struct MeterSet {
  std::vector<TForm*> forms;
  std::vector<TLevelMeter*> meters;
  std::vector<long> switches;  // per meter: lamps switched so far

  explicit MeterSet(Repaint repaint) {
    struct Window {
      int pairsPerCard, cardStep;
    } windows[] = {{4, 312}, {4, 312}, {1, 95}, {1, 95}};
    for (const Window& w : windows) {
      auto* form = new TForm(nullptr);
      form->SetBounds(0, 0, 4 * w.cardStep + 16, 240);
      forms.push_back(form);
      for (int card = 0; card < 4; ++card) {
        for (int pair = 0; pair < w.pairsPerCard; ++pair) {
          auto* column = new TPanel(form);
          column->SetParent(form);
          column->SetBounds(card * w.cardStep + 4 + pair * 78, 4, 53, 176);
          for (int side = 0; side < 2; ++side) AddMeter(form, column, 6 + side * 22, repaint);
        }
      }
    }
    for (TForm* form : forms) form->Show();
    win::host::ProcessPendingMessages();
  }

  void AddMeter(TForm* form, TPanel* column, int left, Repaint repaint) {
    auto* meter = new TLevelMeter(form);
    meter->SetParent(column);
    meter->SetBounds(left, 6, 18, 163);
    meter->SetLumiHeight(5);
    meter->SetNumLumisRed(1);
    meter->SetNumLumisOrange(12);
    meter->SetTimerInterval(40);
    meter->SetLevelMaxHold(3000);
    const size_t index = meters.size();
    meters.push_back(meter);
    switches.push_back(0);
    for (int i = 0; i < meter->LampCount(); ++i) {
      TLumi* lamp = meter->Lamp(i);
      if (repaint != kOpaqueLamps) lamp->Peer()->setAutoFillBackground(false);
      if (repaint == kOpaqueNoFill) lamp->Peer()->setAttribute(Qt::WA_OpaquePaintEvent);
      lamp->Brush()->OnChange = [this, index, lamp](TObject*) {
        ++switches[index];
        lamp->Invalidate();
      };
    }
  }

  ~MeterSet() {
    for (TForm* form : forms) form->Free();
    win::host::ProcessPendingMessages();
  }
};

// A lively programme level: a swell and a flicker, each meter in its own phase, now and then
// above full scale.
int ProgrammeLevel(size_t meter, int poll) {
  const double t = poll * 0.1 + static_cast<double>(meter) * 0.37;
  const double level = 0.5 + 0.35 * std::sin(t * 1.7) + 0.2 * std::sin(t * 9.3 + static_cast<double>(meter));
  return static_cast<int>(32767 * std::fabs(level));
}

void BM_FourCardMetering(benchmark::State& state) {
  zelto::test::TempHost host;
  Application()->Initialize();
  const auto repaint = static_cast<Repaint>(state.range(0));
  MeterSet set(repaint);
  PaintCounter counter;
  for (TLevelMeter* meter : set.meters) {
    counter.bars.insert(meter->Peer());
    for (int i = 0; i < meter->LampCount(); ++i) counter.lamps.insert(meter->Lamp(i)->Peer());
  }
  qApp->installEventFilter(&counter);

  long ticks = 0, polls = 0;
  long tickLampPaints = 0, pollLampPaints = 0, tickSwitches = 0, pollSwitches = 0, tickBarPaints = 0;
  std::vector<long> before(set.meters.size());
  long switchedBefore = 0;
  // Handles what one tick or poll left to paint, and adds it to the counters of its kind.
  auto settle = [&](long& lampPaints, long& switched) {
    if (repaint == kWholeBar) {
      for (size_t m = 0; m < set.meters.size(); ++m) {
        if (set.switches[m] != before[m]) set.meters[m]->Invalidate();
      }
    }
    const long paintsBefore = counter.lampPaints;
    win::host::ProcessPendingMessages();
    lampPaints += counter.lampPaints - paintsBefore;
    long total = 0;
    for (long s : set.switches) total += s;
    switched += total - switchedBefore;
    switchedBefore = total;
    before = set.switches;
  };

  int poll = 0;
  for (auto _ : state) {
    // One second: every 20 ms step, a poll at each 100 ms and a tick at each 40 ms.
    for (int ms = 20; ms <= 1000; ms += 20) {
      if (ms % 100 == 0) {
        ++poll;
        for (size_t m = 0; m < set.meters.size(); ++m) set.meters[m]->SetLevel(ProgrammeLevel(m, poll));
        settle(pollLampPaints, pollSwitches);
        ++polls;
      }
      if (ms % 40 == 0) {
        const long barsBefore = counter.barPaints;
        for (TLevelMeter* meter : set.meters) meter->Perform(WM_METER_TICK, 0, 0);
        settle(tickLampPaints, tickSwitches);
        tickBarPaints += counter.barPaints - barsBefore;
        ++ticks;
      }
    }
  }
  qApp->removeEventFilter(&counter);
  if (counter.lampPaints == 0) state.SkipWithError("no lamp was painted: the forms are not exposed");

  state.counters["lampPaintsPerTick"] = static_cast<double>(tickLampPaints) / static_cast<double>(ticks);
  state.counters["lampsSwitchedPerTick"] = static_cast<double>(tickSwitches) / static_cast<double>(ticks);
  state.counters["barPaintsPerTick"] = static_cast<double>(tickBarPaints) / static_cast<double>(ticks);
  state.counters["lampPaintsPerPoll"] = static_cast<double>(pollLampPaints) / static_cast<double>(polls);
  state.counters["lampsSwitchedPerPoll"] = static_cast<double>(pollSwitches) / static_cast<double>(polls);
}
BENCHMARK(BM_FourCardMetering)
    ->ArgName("repaint")
    ->Arg(kLampsOverBar)
    ->Arg(kOpaqueLamps)
    ->Arg(kWholeBar)
    ->Arg(kOpaqueNoFill)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Headless unless told otherwise.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
