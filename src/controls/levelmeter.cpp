#include "controls/levelmeter.h"

#include "controls/accessible_controls.h"
#include "controls/meter_scale.h"
#include "host/forms/describe.h"
#include "host/forms/form.h"

namespace controls {

using namespace forms;

namespace {
// Runs on the host's timer thread: nothing but a post to the meter's window.
void PostTick(win::UINT timerId, win::UINT, win::DWORD_PTR window, win::DWORD_PTR, win::DWORD_PTR) {
  win::PostMessageA(static_cast<win::HWND>(window), WM_METER_TICK, timerId, 0);
}
}  // namespace

TLevelMeter::TLevelMeter(TComponent* owner) : TBarGraph(owner) {
  // The bar graph built its lamps before the colours were known here.
  ColourLamps();
  TBarGraph::SetLevelMax(meter::kBarScale);
  SetLevelMax(32767);
  DescribeMeter(this);
}

TLevelMeter::~TLevelMeter() { SetTimerEnable(false); }

void TLevelMeter::SetNumLumisRed(int count) {
  numLumisRed_ = count;
  ColourLamps();
}

void TLevelMeter::SetNumLumisOrange(int count) {
  numLumisOrange_ = count;
  ColourLamps();
}

void TLevelMeter::SetTimerEnable(bool enable) {
  if (enable && timerId_ == 0) {
    // A meter that lies on no form has no window to tick: the flag is only stored.
    if (GetParentForm(this) != nullptr) StartTimer();
  } else if (!enable && timerId_ != 0) {
    StopTimer();
  }
  timerEnable_ = enable;
}

void TLevelMeter::SetTimerInterval(win::WORD interval) {
  timerInterval_ = interval;
  if (timerEnable_) {
    SetTimerEnable(false);
    SetTimerEnable(true);
  }
}

void TLevelMeter::StartTimer() {
  timerId_ = win::timeSetEvent(timerInterval_, timerInterval_, &PostTick, static_cast<win::DWORD_PTR>(Handle()),
                               win::TIME_PERIODIC);
}

void TLevelMeter::StopTimer() {
  win::timeKillEvent(timerId_);
  timerId_ = 0;
}

void TLevelMeter::SetLevelMax(int levelMax) {
  levelMax_ = levelMax;
  divisor_ = meter::ScaleDivisor(levelMax);
}

void TLevelMeter::SetLevel(int level) {
  level_ = level;
  TBarGraph::SetLevel(meter::LogLevel(level, divisor_));
  // A level that reaches or passes the held peak holds it anew, even one off the bar's scale.
  if (litIndex_ >= peakIndex_) {
    peakIndex_ = litIndex_;
    holdCounter_ = timerInterval_ != 0 ? levelMaxHold_ / timerInterval_ : 0;
  }
}

void TLevelMeter::FitLamps() {
  TBarGraph::FitLamps();
  ColourLamps();
}

void TLevelMeter::ColourLamps() {
  const int count = LampCount();
  for (int i = 0; i < count; ++i) Lamp(i)->SetColorOn(meter::LampColor(i, count, numLumisRed_, numLumisOrange_));
}

void TLevelMeter::WndProc(TMessage& message) {
  if (message.Msg == WM_METER_TICK) {
    Tick(message);
    return;
  }
  TBarGraph::WndProc(message);
}

void TLevelMeter::Tick(TMessage& message) {
  // With a timer of its own the meter takes only that timer's ticks. The identifiers are compared
  // by their low words, the part that a 16-bit message parameter carried.
  if (timerEnable_ && win::LOWORD(static_cast<win::DWORD>(message.WParam)) != win::LOWORD(timerId_)) return;
  message.Result = 1;
  if (litIndex_ <= 0) {
    SwitchLamp(0, false);
  } else {
    // Right under a held peak the bar falls away from the peak lamp, which stays lit.
    const bool peakHeld = peakIndex_ != 0 && peakIndex_ <= litIndex_;
    SwitchLamp(peakHeld ? litIndex_ - 1 : litIndex_, false);
    --litIndex_;
  }
  if (holdCounter_ > 0 && --holdCounter_ == 0) {
    SwitchLamp(peakIndex_, false);
    peakIndex_ = 0;
  }
}

void TLevelMeter::DescribeState(host::StateWriter& out) const {
  TBarGraph::DescribeState(out);
  out.Int("peakIndex", peakIndex_);
  out.Bool("timerEnable", timerEnable_);
}

}  // namespace controls
