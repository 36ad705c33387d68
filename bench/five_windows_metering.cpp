// All five mixer windows of four cards metering, against its floor, in one run:
//   BM_FiveWindowsMetering: the mixer manager's windows on a four-card demo host (the real driver
//     module and card service). Each second holds ten peak polls (one driver message per pair:
//     16 + 16 + 4 + 4) and twenty-five meter ticks, delivered as the timers would post them, with
//     the paint events handled after each. The process CPU time of an iteration is the manager's
//     CPU per second of metering.
//   BM_Floor: a bare program doing the same work: the same forty round trips a poll on the same
//     socket with the bare protocol, into one shared block, and the lamp switches those peaks make
//     (the same meter rules), painted by plain Qt widgets, one per meter, each switch an update of
//     the lamp's rectangle.
// Counters: lamps switched per second, which must agree closely (the card's programme is alive,
// so no two seconds are the same); the resident size of the idle manager (its control window only)
// and once the windows are open, and their ratio. The last line is
// the ratio of the medians of the CPU times.
#include <benchmark/benchmark.h>

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "controls/meter_scale.h"
#include "host/forms/forms.h"
#include "host/forms/host.h"
#include "host/wave/wave.h"
#include "host/win/heap16.h"
#include "mixer/mixer_window.h"
#include "ratio_reporter.h"
#include "shell/mix_control_wnd.h"
#include "shell/program_windows.h"
#include "vcard/protocol/card_contract.h"
#include "vcard/protocol/wire.h"
#include "demo_control_window.h"

namespace {

using bench::ControlWindow;

constexpr int kCards = 4;
constexpr int kLampHeight = 5, kMeterHeight = 163, kMeterWidth = 18;
constexpr int kHoldTicks = 3000 / 40;

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The idle manager's resident size: the control window alone, measured on the first call, before
// any window (or the floor's) was ever open; freed windows leave their pages to the allocator.
double IdleResidentMegabytes() {
  win::host::ProcessPendingMessages();
  static const double idle = ResidentMegabytes();
  return idle;
}

// One second as the windows' timers make it: a poll at every 100 ms, a tick at every 40 ms, the
// paint events after each.
template <typename Poll, typename Tick>
void OneSecond(Poll poll, Tick tick) {
  for (int ms = 20; ms <= 1000; ms += 20) {
    if (ms % 100 == 0) {
      poll();
      win::host::ProcessPendingMessages();
    }
    if (ms % 40 == 0) {
      tick();
      win::host::ProcessPendingMessages();
    }
  }
}

long LitLamps(const std::vector<mixer::TMixerWindow*>& windows) {
  long lit = 0;
  for (mixer::TMixerWindow* window : windows) {
    for (controls::TLevelMeter* meter : window->MeterList()) {
      for (int i = 0; i < meter->LampCount(); ++i) lit += meter->Lamp(i)->On() ? 1 : 0;
    }
  }
  return lit;
}

void BM_FiveWindowsMetering(benchmark::State& state) {
  shell::TMixControlWnd* control = ControlWindow(state);
  if (control == nullptr) return;
  state.counters["idleResidentMB"] = IdleResidentMegabytes();
  for (forms::TCheckBox* box : {control->chkAnalogInputs, control->chkAnalogMonitors, control->chkAnalogOutputs,
                                control->chkDigitalInputs, control->chkDigitalOutputs}) {
    box->SetChecked(true);
  }
  win::host::ProcessPendingMessages();
  std::vector<mixer::TMixerWindow*> windows;
  for (mixer::TMixerWindow* window : {static_cast<mixer::TMixerWindow*>(shell::frmAnalogInp),
                                      static_cast<mixer::TMixerWindow*>(shell::frmWaveLevel),
                                      static_cast<mixer::TMixerWindow*>(shell::frmDigInp),
                                      static_cast<mixer::TMixerWindow*>(shell::frmDigOut)}) {
    if (window == nullptr || !window->Metering()) {
      state.SkipWithError("a window is not metering");
      return;
    }
    // The benchmark delivers the polls and ticks itself; the card keeps metering.
    win::timeKillEvent(window->TickTimer());
    win::timeKillEvent(window->PollTimer());
    windows.push_back(window);
  }
  state.counters["residentMB"] = ResidentMegabytes();
  state.counters["residentRatio"] = state.counters["residentMB"] / state.counters["idleResidentMB"];
  long switches = 0;
  for (auto _ : state) {
    OneSecond(
        [&] {
          const long before = LitLamps(windows);
          for (mixer::TMixerWindow* window : windows) win::SendMessageA(window->Handle(), mixer::WM_PEAK_POLL, 0, 0);
          switches += LitLamps(windows) - before;
        },
        [&] {
          const long before = LitLamps(windows);
          for (mixer::TMixerWindow* window : windows) win::SendMessageA(window->Handle(), mixer::WM_METER_TICK, 0, 0);
          switches += before - LitLamps(windows);
        });
  }
  state.counters["lampSwitchesPerSecond"] =
      benchmark::Counter(static_cast<double>(switches), benchmark::Counter::kAvgIterations);
  for (forms::TCheckBox* box : {control->chkAnalogInputs, control->chkAnalogMonitors, control->chkAnalogOutputs,
                                control->chkDigitalInputs, control->chkDigitalOutputs}) {
    box->SetChecked(false);
  }
  win::host::ProcessPendingMessages();
}

// ---- the floor ----

// A level meter's lamps as bits, with the meter's rules: a level lights up to its lamp, a tick
// lets the bar fall one lamp, a peak stays lit for the hold time.
class FloorMeter : public QWidget {
 public:
  FloorMeter(QWidget* parent, int left) : QWidget(parent) {
    setGeometry(left, 6, kMeterWidth, kMeterHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  long switches = 0;

  void SetLevel(int level) {
    const int bar = controls::meter::LogLevel(level, divisor_);
    if (bar <= controls::meter::kBarScale) {
      const int top = controls::meter::BarTop(bar, controls::meter::kBarScale, kLamps);
      for (int i = lit_; i <= top; ++i) Switch(i, true);
      lit_ = std::max(lit_, top);
    }
    if (lit_ >= peak_) {
      peak_ = lit_;
      hold_ = kHoldTicks;
    }
  }
  void Tick() {
    if (lit_ <= 0) {
      Switch(0, false);
    } else {
      Switch(peak_ != 0 && peak_ <= lit_ ? lit_ - 1 : lit_, false);
      --lit_;
    }
    if (hold_ > 0 && --hold_ == 0) {
      Switch(peak_, false);
      peak_ = 0;
    }
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(192, 192, 192));
    for (int i = 0; i < kLamps; ++i) {
      const QRect lamp = LampRect(i);
      if (!lamp.intersects(event->rect())) continue;
      const forms::TColor colour = on_[static_cast<std::size_t>(i)] ? controls::meter::LampColor(i, kLamps, 1, 12)
                                                                     : forms::RGB(128, 128, 128);
      painter.fillRect(lamp, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
      painter.setPen(Qt::black);
      painter.drawRect(lamp.adjusted(0, 0, -1, -1));
    }
  }

 private:
  static constexpr int kLamps = 40;
  static QRect LampRect(int i) {
    return QRect(1, controls::meter::LampTop(kMeterHeight, kLampHeight, i), kMeterWidth - 3, kLampHeight);
  }
  void Switch(int i, bool on) {
    if (i < 0 || i >= kLamps || on_[static_cast<std::size_t>(i)] == on) return;
    on_[static_cast<std::size_t>(i)] = on;
    ++switches;
    update(LampRect(i));
  }
  const double divisor_ = controls::meter::ScaleDivisor(32767);
  std::array<bool, kLamps> on_{};
  int lit_ = 0, peak_ = 0, hold_ = 0;
};

struct FloorPair {
  std::uint32_t token;
  std::uint32_t direction;
  FloorMeter* left;
  FloorMeter* right;
};

void BM_Floor(benchmark::State& state) {
  if (ControlWindow(state) == nullptr) return;  // the demo host and its service
  IdleResidentMegabytes();
  vcard::Client client;
  if (!client.Connect(vcard::ServiceSocketPath())) {
    state.SkipWithError("no card service");
    return;
  }
  win::DWORD block = win::WOWGlobalAllocLock16(win::GMEM_ZEROINIT, 8, nullptr);
  const auto* peaks = static_cast<const std::uint32_t*>(win::WOWGetVDMPointer(block, 8, win::TRUE));
  // The four metering windows: analog in and out with four pairs a card, S/PDIF in and out with one.
  struct Window {
    std::uint32_t direction;
    int firstPair, pairs, cardStep;
  } kinds[] = {{0, 0, 4, 312}, {1, 0, 4, 312}, {0, 4, 1, 95}, {1, 4, 1, 95}};
  std::vector<std::unique_ptr<QWidget>> windows;
  std::vector<FloorPair> pairs;
  for (const Window& kind : kinds) {
    auto window = std::make_unique<QWidget>();
    window->setGeometry(0, 0, kCards * kind.cardStep + 16, 240);
    for (int card = 0; card < kCards; ++card) {
      for (int pair = 0; pair < kind.pairs; ++pair) {
        auto* column = new QWidget(window.get());
        column->setGeometry(card * kind.cardStep + 4 + pair * 78, 4, 53, 176);
        const win::WAVEFORMATEX control{win::WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 4};
        std::uint8_t format[sizeof control + 4];
        std::memcpy(format, &control, sizeof control);
        std::memcpy(format + sizeof control, "CTRL", 4);
        vcard::RequestHeader open;
        open.op = vcard::Op::Open;
        open.direction = kind.direction;
        open.device = static_cast<std::uint32_t>(card * 5 + kind.firstPair + pair);
        vcard::Answer answer;
        client.Call(open, format, answer);
        pairs.push_back({answer.value, kind.direction, new FloorMeter(column, 6), new FloorMeter(column, 28)});
      }
    }
    window->show();
    windows.push_back(std::move(window));
  }
  win::host::ProcessPendingMessages();
  vcard::RequestHeader message;
  message.op = vcard::Op::Message;
  message.dw1 = block;
  vcard::Answer answer;
  // Metering starts and stops without a block; the peaks come into the block.
  auto meterAll = [&](std::uint32_t in, std::uint32_t out) {
    vcard::RequestHeader meter = message;
    meter.dw1 = 0;
    for (FloorPair& pair : pairs) {
      meter.direction = pair.direction;
      meter.device = pair.token;
      meter.message = pair.direction == 0 ? in : out;
      if (!client.Call(meter, {}, answer) || answer.result != 0) state.SkipWithError("metering refused");
    }
  };
  meterAll(vcard::WIDM_START_METERING, vcard::WODM_START_METERING);
  long switchesBefore = 0;
  for (FloorPair& pair : pairs) switchesBefore += pair.left->switches + pair.right->switches;
  for (auto _ : state) {
    OneSecond(
        [&] {
          for (FloorPair& pair : pairs) {
            message.direction = pair.direction;
            message.device = pair.token;
            message.message = pair.direction == 0 ? vcard::WIDM_GET_PEAKS : vcard::WODM_GET_PEAKS;
            if (!client.Call(message, {}, answer) || answer.result != 0) continue;
            pair.left->SetLevel(static_cast<int>(peaks[0]));
            pair.right->SetLevel(static_cast<int>(peaks[1]));
          }
        },
        [&] {
          for (FloorPair& pair : pairs) {
            pair.left->Tick();
            pair.right->Tick();
          }
        });
  }
  long switches = -switchesBefore;
  for (FloorPair& pair : pairs) switches += pair.left->switches + pair.right->switches;
  state.counters["lampSwitchesPerSecond"] =
      benchmark::Counter(static_cast<double>(switches), benchmark::Counter::kAvgIterations);
  meterAll(vcard::WIDM_STOP_METERING, vcard::WODM_STOP_METERING);
  win::WOWGlobalUnlockFree16(block);
}
// The floor runs first: a process that has had the five windows open keeps paying for some of
// what they left (the allocator's pages, the backing stores), which the floor must not be charged.
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3)->Repetitions(3);
BENCHMARK(BM_FiveWindowsMetering)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3)
    ->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  // Headless unless told otherwise.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const int status = bench::RunWithRatio(argc, argv, "BM_FiveWindowsMetering", "BM_Floor",
                                         "five windows metering / floor, CPU", bench::TTime::Cpu);
  shell::DestroyControlWindow();
  return status;
}
