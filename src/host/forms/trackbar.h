#pragma once
// Track bars on a native Qt slider. Every change of Position, by code or by the user (mouse,
// keys), runs OnChange; setting the position it has runs nothing. Positions stay within Min..Max.
#include <QObject>

#include "host/forms/wincontrol.h"

class QSlider;

namespace forms {

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle { tsNone, tsAuto, tsManual };

class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* owner);
  ~TTrackBar() override;
  const char* ClassName() const override { return "TTrackBar"; }

  int Min() const { return min_; }
  void SetMin(int min);
  int Max() const { return max_; }
  void SetMax(int max);
  int Position() const { return position_; }
  void SetPosition(int position);
  // The step of Page Up/Down and of a click beside the thumb; LineSize that of the arrow keys.
  int PageSize() const { return pageSize_; }
  void SetPageSize(int size);
  int LineSize() const { return lineSize_; }
  void SetLineSize(int size);
  // A tick every Frequency positions (with tsAuto).
  int Frequency() const { return frequency_; }
  void SetFrequency(int frequency);
  TTickStyle TickStyle() const { return tickStyle_; }
  void SetTickStyle(TTickStyle style);
  TTickMark TickMarks() const { return tickMarks_; }
  void SetTickMarks(TTickMark marks);
  // Vertical track bars have Min at the top.
  TTrackBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TTrackBarOrientation orientation);

  TNotifyEvent OnChange;

  void DescribeState(host::StateWriter& out) const override;
  // "position": the user moves the thumb there.
  bool AutomationSet(const std::string& property, const std::string& value) override;

 protected:
  virtual void Changed();

 private:
  void SyncPeer();
  void SyncTicks();
  QSlider* slider_;
  int min_ = 0;
  int max_ = 10;
  int position_ = 0;
  int pageSize_ = 2;
  int lineSize_ = 1;
  int frequency_ = 1;
  TTickStyle tickStyle_ = tsAuto;
  TTickMark tickMarks_ = tmBottomRight;
  TTrackBarOrientation orientation_ = trHorizontal;
  QObject slots_;  // context of the peer's signal connections; goes before the peer does
};

}  // namespace forms
