#pragma once
// Progress bars on a native Qt progress bar (blocks in the classic look). Position stays within
// Min..Max; StepIt advances by Step and starts over from Min past Max, as the native bar does.
#include "host/forms/wincontrol.h"

class QProgressBar;

namespace forms {

class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* owner);
  const char* ClassName() const override { return "TProgressBar"; }

  int Min() const { return min_; }
  void SetMin(int min);
  int Max() const { return max_; }
  void SetMax(int max);
  int Position() const { return position_; }
  void SetPosition(int position);
  int Step() const { return step_; }
  void SetStep(int step) { step_ = step; }
  void StepIt();
  void StepBy(int delta) { SetPosition(position_ + delta); }

  void DescribeState(host::StateWriter& out) const override;

 private:
  void SyncPeer();
  QProgressBar* bar_;
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int step_ = 10;
};

}  // namespace forms
