#pragma once
// Runs steps from the message queue, one per posted message, so that a test can act inside a modal
// loop or between the controls of a load. A step may post further steps: the deque keeps the one
// that runs in place. Header only: it is for the test modules that link the form library.
#include <deque>
#include <functional>
#include <utility>

#include "host/forms/forms.h"

namespace zelto::test {

class TStepper : public forms::TForm {
 public:
  TStepper() : forms::TForm(nullptr) {}
  void Post(std::function<void()> step) {
    steps_.push_back(std::move(step));
    win::PostMessageA(Handle(), win::WM_USER, steps_.size() - 1, 0);
  }

 protected:
  void WndProc(forms::TMessage& message) override {
    if (message.Msg == win::WM_USER) {
      steps_[message.WParam]();
      return;
    }
    forms::TForm::WndProc(message);
  }

 private:
  std::deque<std::function<void()>> steps_;
};

}  // namespace zelto::test
