#include "controls/slider.h"

#include <algorithm>

#include "controls/accessible_controls.h"
#include "controls/rounding.h"
#include "host/forms/controltypes.h"
#include "host/forms/describe.h"
#include "host/forms/host.h"

namespace controls {

using namespace forms;

namespace {
// (value - low) / (high - low), or 0 for an empty range; in reals, so no bound overflows.
double Relative(int value, int low, int high) {
  if (high == low) return 0;
  return (static_cast<double>(value) - low) / (static_cast<double>(high) - low);
}
}  // namespace

TSlider::TSlider(TComponent* owner) : TCustomPanel(owner) {
  SetBevelOuter(bvNone);
  SetBevelInner(bvLowered);
  SetColor(clBlack);
  SetCaption("");

  // The knob: a flat silver panel with a one-pixel border; it gets its parent at the first layout.
  knob_ = new TPanel(this);
  knob_->SetCaption("");
  knob_->SetBorderStyle(bsSingle);
  knob_->SetCtl3D(false);
  knob_->SetColor(clSilver);
  knob_->SetBounds(0, 0, btnWidth_, btnHeight_);
  forms::host::SetAccessibleHidden(knob_, true);  // a part of the fader, which is the one object
  knob_->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int y) { KnobPressed(y); };
  knob_->OnMouseMove = [this](TObject*, TShiftState, int, int y) { KnobMoved(y); };
  knob_->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { dragging_ = false; };

  centreMark_ = new TBevel(knob_);
  centreMark_->SetShape(bsTopLine);
  centreMark_->SetStyle(bsLowered);
  centreMark_->SetParent(knob_);
  centreMark_->SetBounds(1, 0, 0, 2);
  PlaceCentreMark();

  SetBounds(Left(), Top(), 4, 149);
  ComputeTravel();
  offset_ = 0;
  DescribeFader(this, nullptr);
}

void TSlider::SetPosition(int value) {
  if (value < min_ || value > max_) throw ERangeError(kSliderRangeText);
  position_ = value;
  ApplyRelative(RelativePosition());
}

void TSlider::SetMin(int value) {
  ApplyRelative(RelativePosition());
  min_ = value;
}

void TSlider::SetMax(int value) {
  ApplyRelative(RelativePosition());
  max_ = value;
}

void TSlider::SetBtnHeight(int value) {
  btnHeight_ = value;
  knob_->SetHeight(value);
  ComputeTravel();
  offset_ = RoundHalfEven(travel_ * relative_);
  PlaceKnobVertically();
  PlaceCentreMark();
}

void TSlider::SetBtnWidth(int value) {
  btnWidth_ = value;
  knob_->SetWidth(value);
  PlaceKnobHorizontally();
  PlaceCentreMark();
}

void TSlider::SetMoveRestriction(int value) {
  moveRestriction_ = value;
  ComputeTravel();
  offset_ = RoundHalfEven(travel_ * relative_);
  PlaceKnobVertically();
}

void TSlider::SetLinkCheck(TCheckBox* check) {
  if (check == linkCheck_) return;
  if (linkCheck_ != nullptr) linkCheck_->RemoveFreeNotification(this);
  linkCheck_ = check;
  if (linkCheck_ != nullptr) linkCheck_->FreeNotification(this);
}

void TSlider::Notification(TComponent* component, TOperation operation) {
  TCustomPanel::Notification(component, operation);
  if (operation == opRemove && component == linkCheck_) linkCheck_ = nullptr;
}

double TSlider::RelativePosition() const { return Relative(position_, min_, max_); }

void TSlider::ApplyRelative(double r) {
  // While loading, the stored Position waits for the layout at the end of loading.
  if (Loading()) return;
  if (r < 0 || r > 1) throw ERangeError(kSliderRangeText);
  relative_ = r;
  position_ = RoundHalfEven((static_cast<double>(max_) - min_) * r + min_);
  offset_ = RoundHalfEven(travel_ * r);
  PlaceKnobVertically();
  // Every application notifies, whether anything changed or not.
  if (OnChange) OnChange(this);
}

// A track shorter than both restrictions leaves the knob no travel: it stays at its lowest place.
void TSlider::ComputeTravel() { travel_ = std::max(0, Height() - 2 * moveRestriction_); }

int TSlider::KnobTop() const { return Top() + Height() - btnHeight_ / 2 - offset_ - moveRestriction_; }

void TSlider::PlaceKnobHorizontally() { knob_->SetLeft(Left() + Width() / 2 - btnWidth_ / 2); }

void TSlider::PlaceKnobVertically() { knob_->SetTop(KnobTop()); }

void TSlider::PlaceCentreMark() {
  centreMark_->SetTop((knob_->Height() - 4) / 2);
  centreMark_->SetWidth(knob_->Width() - 5);
}

void TSlider::LayOut() {
  PlaceKnobHorizontally();
  knob_->SetParent(Parent());
  ComputeTravel();
  ApplyRelative(RelativePosition());
  PlaceCentreMark();
  laidOut_ = true;
}

void TSlider::Loaded() {
  TCustomPanel::Loaded();
  LayOut();
}

void TSlider::Paint() {
  TCustomPanel::Paint();
  if (!laidOut_) LayOut();
  // The knob follows the track when the track has moved.
  PlaceKnobHorizontally();
  const int top = KnobTop();
  if (knob_->Top() != top) knob_->SetTop(top);
}

void TSlider::Resize() {
  TCustomPanel::Resize();
  // Before the end of loading the size comes from the description; the layout then applies it.
  if (Loading() || knob_ == nullptr) return;
  if (Width() != 4) {
    SetWidth(4);  // that call finishes the resize
    return;
  }
  ComputeTravel();
  offset_ = RoundHalfEven(travel_ * relative_);
  PlaceKnobVertically();
}

void TSlider::KnobPressed(int y) {
  dragging_ = true;
  grabY_ = y;
}

void TSlider::KnobMoved(int y) {
  if (!dragging_) return;
  // The knob moves under the pointer, so every move is measured against the same grab height.
  offset_ -= y - grabY_;
  if (offset_ < 0) {
    offset_ = 0;
  } else if (offset_ > travel_) {
    offset_ = travel_;
  }
  ApplyRelative(travel_ == 0 ? 0 : static_cast<double>(offset_) / travel_);
}

void TSlider::DescribeState(host::StateWriter& out) const {
  TCustomPanel::DescribeState(out);
  out.Int("position", position_);
  out.Int("min", min_);
  out.Int("max", max_);
  out.Int("number", number_);
}

bool TSlider::AutomationSet(const std::string& property, const std::string& value) {
  auto number = host::ParseInt(value);
  if (!number) return TCustomPanel::AutomationSet(property, value);
  if (property == "position") {
    SetPosition(*number);
    return true;
  }
  if (property == "drag") {
    // A hand's drag in a few steps. The pointer goes its own way in the parent's coordinates; the
    // knob follows it until an end stops the knob, so each move is taken inside the knob as it
    // stands then.
    // A distance beyond any screen is a drag to the end: clamped, so the steps cannot overflow.
    constexpr int kSteps = 4, kFarBeyondAnyScreen = 1 << 20;
    const int distance = std::clamp(*number, -kFarBeyondAnyScreen, kFarBeyondAnyScreen);
    const int x = knob_->Width() / 2, grab = knob_->Height() / 2;
    const int start = knob_->Top() + grab;
    host::SimulateMouse(knob_, host::MouseAction::Press, mbLeft, x, grab);
    for (int i = 1; i <= kSteps; ++i) {
      const int pointer = start + distance * i / kSteps;
      host::SimulateMouse(knob_, host::MouseAction::Move, mbLeft, x, pointer - knob_->Top(), ssLeft);
    }
    host::SimulateMouse(knob_, host::MouseAction::Release, mbLeft, x, start + distance - knob_->Top());
    return true;
  }
  return TCustomPanel::AutomationSet(property, value);
}

}  // namespace controls
