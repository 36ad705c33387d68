#pragma once
// The vertical fader of the mixer windows. The control itself is the narrow track; the knob is a
// small panel that the fader owns and, from its first layout on, places in the track's parent,
// centred on the track. Dragging the knob turns its height into an integer Position between Min
// (knob at the bottom) and Max (knob at the top); every applied position runs OnChange, also when
// nothing changed.
//
// Layout happens at the end of loading from a form's description or, for a fader created by code
// (a clone for a further card), at its first paint; until then the knob has no parent. While the
// fader is loading, a Position assignment only checks and stores the value.
#include <string>

#include "host/forms/bevel.h"
#include "host/forms/checkbox.h"
#include "host/forms/panel.h"

namespace controls {

// A value outside the allowed range. The fader raises it with kSliderRangeText.
class ERangeError : public win::Exception {
 public:
  using Exception::Exception;
};
inline constexpr const char* kSliderRangeText = "Wert für Position liegt außerhalb von Min und Max";

class TSlider : public forms::TCustomPanel {
 public:
  // Track 4 x 149 in black, Min 0, Max 100, Position 0, knob 24 x 14, move restriction 4.
  explicit TSlider(forms::TComponent* owner);
  const char* ClassName() const override { return "TSlider"; }

  int Min() const { return min_; }
  int Max() const { return max_; }
  // Applies the position as it stands within the old bounds (which runs OnChange), then stores the
  // bound. The new bound reaches the knob only with the next Position assignment or layout.
  void SetMin(int value);
  void SetMax(int value);
  int Position() const { return position_; }
  // ERangeError when the value lies outside Min..Max; then nothing changes and nothing runs.
  void SetPosition(int value);
  int BtnHeight() const { return btnHeight_; }
  void SetBtnHeight(int value);
  int BtnWidth() const { return btnWidth_; }
  void SetBtnWidth(int value);
  // Distance between each end of the track and the farthest point the knob's centre reaches.
  int MoveRestriction() const { return moveRestriction_; }
  void SetMoveRestriction(int value);
  // Carried for the owning window (the driver channel + 1); unused by the fader.
  int Number() const { return number_; }
  void SetNumber(int value) { number_ = value; }
  // The check box that links this fader with its partner; unused by the fader. Cleared when the
  // check box is destroyed.
  forms::TCheckBox* LinkCheck() const { return linkCheck_; }
  void SetLinkCheck(forms::TCheckBox* check);

  forms::TNotifyEvent OnChange;

  // The knob (a panel) and the pixels it can travel; for the window's layout and for tests.
  forms::TPanel* Knob() const { return knob_; }
  int Travel() const { return travel_; }
  bool LaidOut() const { return laidOut_; }

  void DescribeState(forms::host::StateWriter& out) const override;
  // "position": set as a user would; "drag": drags the knob by that many pixels (negative: up)
  // with a real press, move and release on the knob's window.
  bool AutomationSet(const std::string& property, const std::string& value) override;

 protected:
  void Loaded() override;
  void Paint() override;
  void Resize() override;
  void Notification(forms::TComponent* component, forms::TOperation operation) override;

 private:
  double RelativePosition() const;
  // Applies a relative position r (0 bottom .. 1 top): Position, knob offset, knob, OnChange.
  void ApplyRelative(double r);
  void ComputeTravel();
  int KnobTop() const;
  void PlaceKnobHorizontally();
  void PlaceKnobVertically();
  void PlaceCentreMark();
  void LayOut();
  void KnobPressed(int y);
  void KnobMoved(int y);

  forms::TPanel* knob_ = nullptr;
  forms::TBevel* centreMark_ = nullptr;
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int btnHeight_ = 14;
  int btnWidth_ = 24;
  int moveRestriction_ = 4;
  int number_ = 0;
  forms::TCheckBox* linkCheck_ = nullptr;
  double relative_ = 0;  // r: 0 at the bottom, 1 at the top
  int offset_ = 0;       // k: the knob's distance above its lowest place, 0..travel
  int travel_ = 0;       // T
  bool laidOut_ = false;
  bool dragging_ = false;
  int grabY_ = 0;  // where inside the knob the pointer held it
};

}  // namespace controls
