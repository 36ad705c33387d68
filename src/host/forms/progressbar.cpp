/*
 * Keeps min, max and position in the control and copies them onto a QProgressBar that replaces the
 * control's own peer, with SyncPeer as the only path to the widget. Each setter restores min ≤
 * position ≤ max before syncing. Raising Min above Max drags Max up, lowering Max below Min drags
 * Min down, and the position is clamped to the result.
 */
#include "host/forms/progressbar.h"

#include <QProgressBar>

#include <algorithm>

#include "host/forms/describe.h"

namespace forms {

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner), bar_(new QProgressBar) {
  SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks));
  bar_->setTextVisible(false);
  ReplacePeer(bar_);
  SetParentColor(true);
  SetBounds(0, 0, 150, 16);
  SyncPeer();
}

void TProgressBar::SyncPeer() {
  bar_->setRange(min_, max_);
  bar_->setValue(position_);
}

void TProgressBar::SetMin(int min) {
  if (min == min_) return;
  min_ = min;
  max_ = std::max(max_, min_);
  position_ = std::clamp(position_, min_, max_);
  SyncPeer();
}

void TProgressBar::SetMax(int max) {
  if (max == max_) return;
  max_ = max;
  min_ = std::min(min_, max_);
  position_ = std::clamp(position_, min_, max_);
  SyncPeer();
}

void TProgressBar::SetPosition(int position) {
  position = std::clamp(position, min_, max_);
  if (position == position_) return;
  position_ = position;
  SyncPeer();
}

void TProgressBar::StepIt() {
  int next = position_ + step_;
  // Wraps past Max. With min 0, max 100, position 95 and step 10, next is 105 and becomes 0 + 5 %
  // 100 = 5. When min equals max, SetPosition just clamps.
  if (next > max_ && max_ > min_) next = min_ + (next - max_) % (max_ - min_);
  SetPosition(next);
}

void TProgressBar::DescribeState(host::StateWriter& out) const {
  out.Int("position", position_);
  out.Int("min", min_);
  out.Int("max", max_);
}

}  // namespace forms
