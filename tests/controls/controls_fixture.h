#pragma once
// A fixture for the control kit: its own host folder, the Qt application, message boxes recorded
// instead of shown, a bounded message pump, and forms built the way a form's description builds
// them (components created and their properties set between begin and end of loading).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "host/forms/forms.h"
#include "host/forms/host.h"
#include "host/win/gui/messagebox.h"
#include "support/temp_host.h"

namespace zelto::test {

// A form whose construction applies `describe` as its description.
class DescribedForm : public forms::TForm {
 public:
  explicit DescribedForm(const std::function<void(DescribedForm*)>& describe) : TForm(nullptr) {
    BeginLoading();
    SetBounds(0, 0, 400, 300);
    describe(this);
    EndLoading();
  }
};

class ControlsTest : public HostTest {
 protected:
  void SetUp() override {
    forms::Application()->Initialize();
    win::host::SetMessageBoxHook([this](const win::host::MessageBoxInfo& box) -> std::optional<int> {
      boxes.push_back(box);
      return win::IDOK;
    });
  }
  void TearDown() override {
    win::host::SetMessageBoxHook(nullptr);
    for (forms::TCustomForm* f : forms::host::TopLevelForms()) f->Free();
    win::host::ProcessPendingMessages();
  }

  // A form built by code (not loading), for controls created by code.
  static forms::TForm* PlainForm() {
    auto* form = new forms::TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    return form;
  }

  // Pumps messages until `done` holds or the bound passes; answers whether it held.
  static bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      win::host::ProcessPendingMessages();
    }
    return true;
  }

  std::vector<win::host::MessageBoxInfo> boxes;
};

}  // namespace zelto::test
