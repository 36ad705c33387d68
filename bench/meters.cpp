// A full four-card set of level meters (80 TLevelMeter: 32 in the analog input window, 32 in the
// analog output window, 8 each in the two digital windows) metering for one second: a Level for
// every meter every 100 ms and a tick every 40 ms, with the paint events handled after each, on
// the offscreen platform. One iteration is one second of metering, so its CPU time is the CPU time
// per second of metering.
//
// Lamps are windowless: a lamp that switches invalidates its rectangle on its bar graph, so each
// meter whose lamps switched is painted once, in one paint event of its own widget.
// Counters: bar graph paint events and lamps switched per tick and per level poll.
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

// Counts the paint events of bar graphs.
class PaintCounter : public QObject {
 public:
  std::unordered_set<const QObject*> bars;
  long barPaints = 0;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && bars.count(watched) != 0) ++barPaints;
    return false;
  }
};

// The four windows' meters, as the windows lay them out: pair columns of 53 x 176 with a left
// and a right meter (18 x 163, lamps 5 high: 40 lamps, 1 red, 12 orange, hold 3000 ms / 40 ms).
struct MeterSet {
  std::vector<TForm*> forms;
  std::vector<TLevelMeter*> meters;
  std::vector<long> switches;  // per meter: lamps switched so far

  MeterSet() {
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
          for (int side = 0; side < 2; ++side) AddMeter(form, column, 6 + side * 22);
        }
      }
    }
    for (TForm* form : forms) form->Show();
    win::host::ProcessPendingMessages();
  }

  void AddMeter(TForm* form, TPanel* column, int left) {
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
  MeterSet set;
  PaintCounter counter;
  for (TLevelMeter* meter : set.meters) counter.bars.insert(meter->Peer());
  qApp->installEventFilter(&counter);

  long ticks = 0, polls = 0;
  long tickBarPaints = 0, pollBarPaints = 0, tickSwitches = 0, pollSwitches = 0;
  long switchedBefore = 0;
  // Handles what one tick or poll left to paint, and adds it to the counters of its kind.
  auto settle = [&](long& barPaints, long& switched) {
    const long paintsBefore = counter.barPaints;
    win::host::ProcessPendingMessages();
    barPaints += counter.barPaints - paintsBefore;
    long total = 0;
    for (long s : set.switches) total += s;
    switched += total - switchedBefore;
    switchedBefore = total;
  };

  int poll = 0;
  for (auto _ : state) {
    // One second: every 20 ms step, a poll at each 100 ms and a tick at each 40 ms.
    for (int ms = 20; ms <= 1000; ms += 20) {
      if (ms % 100 == 0) {
        ++poll;
        for (size_t m = 0; m < set.meters.size(); ++m) set.meters[m]->SetLevel(ProgrammeLevel(m, poll));
        settle(pollBarPaints, pollSwitches);
        ++polls;
      }
      if (ms % 40 == 0) {
        for (TLevelMeter* meter : set.meters) meter->Perform(WM_METER_TICK, 0, 0);
        settle(tickBarPaints, tickSwitches);
        ++ticks;
      }
    }
  }
  qApp->removeEventFilter(&counter);
  if (counter.barPaints == 0) state.SkipWithError("no meter was painted: the forms are not exposed");

  state.counters["barPaintsPerTick"] = static_cast<double>(tickBarPaints) / static_cast<double>(ticks);
  state.counters["lampsSwitchedPerTick"] = static_cast<double>(tickSwitches) / static_cast<double>(ticks);
  state.counters["barPaintsPerPoll"] = static_cast<double>(pollBarPaints) / static_cast<double>(polls);
  state.counters["lampsSwitchedPerPoll"] = static_cast<double>(pollSwitches) / static_cast<double>(polls);
}
BENCHMARK(BM_FourCardMetering)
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
