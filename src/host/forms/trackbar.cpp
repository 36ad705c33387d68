/*
 * Backs the track bar with a QSlider peer: the min, max, position, step, tick and orientation
 * fields hold the state, and SyncPeer and SyncTicks copy them into the slider. A user's move comes
 * back through valueChanged into SetPosition, which clamps it and runs Changed (and so OnChange)
 * only when the position really changes. The slider's signals are blocked while values are pushed
 * into it, so pushing a value does not come back as a user move.
 */
#include "host/forms/trackbar.h"

#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

#include "host/forms/controltypes.h"
#include "host/forms/describe.h"

namespace forms {

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner), slider_(new QSlider(Qt::Horizontal)) {
  SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks));
  ReplacePeer(slider_);
  SetParentColor(true);
  SetTabStop(true);
  SetBounds(0, 0, 150, 45);
  SyncPeer();
  SyncTicks();
  // The connection lives as long as slots_, and the Destroying check drops moves that arrive while
  // the control is being torn down.
  QObject::connect(slider_, &QSlider::valueChanged, &slots_, [this](int value) {
    if (Destroying()) return;
    win::host::Guarded([&] { SetPosition(value); });
  });
}

TTrackBar::~TTrackBar() = default;

void TTrackBar::SyncPeer() {
  QSignalBlocker block(slider_);
  slider_->setRange(min_, max_);
  slider_->setValue(position_);
  slider_->setPageStep(pageSize_);
  slider_->setSingleStep(lineSize_);
}

void TTrackBar::SyncTicks() {
  QSlider::TickPosition where = QSlider::NoTicks;
  // tsNone hides the ticks whatever TickMarks says; any other style puts them on the side
  // TickMarks picks.
  if (tickStyle_ != tsNone) {
    switch (tickMarks_) {
      case tmBottomRight: where = QSlider::TicksBelow; break;
      case tmTopLeft: where = QSlider::TicksAbove; break;
      case tmBoth: where = QSlider::TicksBothSides; break;
    }
  }
  slider_->setTickPosition(where);
  // A Frequency of zero or below still gives one tick per position.
  slider_->setTickInterval(std::max(1, frequency_));
}

void TTrackBar::SetMin(int min) {
  if (min == min_) return;
  min_ = min;
  // Max is pulled up to keep min <= max: with 0..10 at position 0, SetMin(15) gives 15..15 and
  // position 15, and OnChange does not run.
  max_ = std::max(max_, min_);
  // The range moving past the thumb moves it without telling anyone, as the native control does.
  position_ = std::clamp(position_, min_, max_);
  SyncPeer();
}

void TTrackBar::SetMax(int max) {
  if (max == max_) return;
  max_ = max;
  min_ = std::min(min_, max_);
  position_ = std::clamp(position_, min_, max_);
  SyncPeer();
}

void TTrackBar::SetPosition(int position) {
  position = std::clamp(position, min_, max_);
  // Resyncs even without a change, so SetPosition(20) at position 10 with Max 10 leaves the slider
  // showing 10.
  if (position == position_) {
    SyncPeer();
    return;
  }
  position_ = position;
  SyncPeer();
  Changed();
}

void TTrackBar::SetPageSize(int size) {
  if (size == pageSize_) return;
  pageSize_ = size;
  SyncPeer();
}

void TTrackBar::SetLineSize(int size) {
  if (size == lineSize_) return;
  lineSize_ = size;
  SyncPeer();
}

void TTrackBar::SetFrequency(int frequency) {
  if (frequency == frequency_) return;
  frequency_ = frequency;
  SyncTicks();
}

void TTrackBar::SetTickStyle(TTickStyle style) {
  if (style == tickStyle_) return;
  tickStyle_ = style;
  SyncTicks();
}

void TTrackBar::SetTickMarks(TTickMark marks) {
  if (marks == tickMarks_) return;
  tickMarks_ = marks;
  SyncTicks();
}

void TTrackBar::SetOrientation(TTrackBarOrientation orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  // Without the blocker, the orientation change could emit valueChanged and run OnChange.
  QSignalBlocker block(slider_);
  slider_->setOrientation(orientation == trVertical ? Qt::Vertical : Qt::Horizontal);
  // Qt puts a vertical slider's minimum at the bottom; the platform's is at the top.
  slider_->setInvertedAppearance(orientation == trVertical);
  slider_->setInvertedControls(orientation == trVertical);
}

void TTrackBar::Changed() {
  // OnChange does not run during destruction.
  if (OnChange && !Destroying()) OnChange(this);
}

void TTrackBar::DescribeState(host::StateWriter& out) const {
  out.Int("position", position_);
  out.Int("min", min_);
  out.Int("max", max_);
}

bool TTrackBar::AutomationSet(const std::string& property, const std::string& value) {
  auto position = host::ParseInt(value);
  if (property != "position" || !position) return TWinControl::AutomationSet(property, value);
  // Unlike SetPosition, automation refuses an out-of-range value or a disabled control and returns
  // false instead of clamping.
  if (*position < min_ || *position > max_ || !Enabled()) return false;
  SetPosition(*position);
  return true;
}

}  // namespace forms
