#pragma once
// A control made by code as a form's description would make it: owned by `owner`, named, standing
// in `parent`, at its place. The name comes first so that a name already taken raises before the
// control is shown anywhere.
//
//   auto* button = forms::MakeControl<forms::TButton>(form, form->Panel1, "btnOK", 200, 8, 75, 25);
#include <string>

#include "host/forms/control.h"

namespace forms {

class TWinControl;

template <typename T>
T* MakeControl(TComponent* owner, TWinControl* parent, const std::string& name, int left, int top, int width,
               int height) {
  T* control = new T(owner);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

}  // namespace forms
