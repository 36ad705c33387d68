#pragma once
// The level meter of the mixer windows: a bar graph on a fixed scale of 0..511 that shows its
// input level (0..LevelMax) on a logarithmic scale, with red, orange and green lamps from the top,
// a bar that falls back one lamp per tick and a peak lamp that stays lit for LevelMaxHold ms.
//
// The tick is the message WM_METER_TICK. The mixer windows deliver it to every meter on each tick
// of their own timer; with TimerEnable a meter that lies on a form runs its own periodic
// multimedia timer, whose callback only posts the tick to the meter's window.
#include "controls/bargraph.h"
#include "host/win/gui/timers.h"

namespace controls {

constexpr win::UINT WM_METER_TICK = win::WM_USER + 1;

class TLevelMeter : public TBarGraph {
 public:
  // 2 red and 10 orange lamps, LevelMax 32767, tick 50 ms, hold 2000 ms, no timer of its own.
  explicit TLevelMeter(forms::TComponent* owner);
  // Stops a running timer first.
  ~TLevelMeter() override;
  const char* ClassName() const override { return "TLevelMeter"; }

  int NumLumisRed() const { return numLumisRed_; }
  void SetNumLumisRed(int count);
  int NumLumisOrange() const { return numLumisOrange_; }
  void SetNumLumisOrange(int count);
  bool TimerEnable() const { return timerEnable_; }
  void SetTimerEnable(bool enable);
  win::WORD TimerInterval() const { return timerInterval_; }
  // Restarts a running timer with the new period.
  void SetTimerInterval(win::WORD interval);
  win::WORD LevelMaxHold() const { return levelMaxHold_; }
  void SetLevelMaxHold(win::WORD hold) { levelMaxHold_ = hold; }

  // The input level, 0..LevelMax; above LevelMax no lamp changes, but the peak hold still runs.
  int Level() const override { return level_; }
  void SetLevel(int level) override;
  int LevelMax() const override { return levelMax_; }
  void SetLevelMax(int levelMax) override;

  int PeakIndex() const { return peakIndex_; }
  int HoldCounter() const { return holdCounter_; }
  win::UINT TimerId() const { return timerId_; }

  void DescribeState(forms::host::StateWriter& out) const override;

 protected:
  // The column is coloured from the top once it is built.
  void FitLamps() override;
  void WndProc(forms::TMessage& message) override;

 private:
  void ColourLamps();
  void Tick(forms::TMessage& message);
  void StartTimer();
  void StopTimer();

  int numLumisRed_ = 2;
  int numLumisOrange_ = 10;
  bool timerEnable_ = false;
  win::WORD timerInterval_ = 50;
  win::WORD levelMaxHold_ = 2000;
  int level_ = 0;
  int levelMax_ = 32767;
  double divisor_ = 0;  // S = LevelMax / 25
  win::UINT timerId_ = 0;
  int peakIndex_ = 0;  // 0: no peak held
  int holdCounter_ = 0;  // ticks left until the peak lamp goes dark
};

}  // namespace controls
