#pragma once
// Group boxes: a container with an etched frame and its caption in the frame's top line.
// Aligned children share the inside of the frame.
#include "host/forms/wincontrol.h"

namespace forms {

class TCustomGroupBox : public TCustomControl {
 public:
  explicit TCustomGroupBox(TComponent* owner);
  const char* ClassName() const override { return "TCustomGroupBox"; }

 protected:
  void Paint() override;
  void AdjustClientRect(TRect& rect) const override;
};

class TGroupBox : public TCustomGroupBox {
 public:
  using TCustomGroupBox::TCustomGroupBox;
  const char* ClassName() const override { return "TGroupBox"; }
};

}  // namespace forms
