#pragma once
// A fixture for form-library tests: its own host folder, the Qt application, every message box
// recorded and answered by a table instead of shown, and a bounded message pump.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "host/forms/forms.h"
#include "host/forms/host.h"
#include "support/temp_host.h"

namespace zelto::test {

class FormsTest : public HostTest {
 protected:
  void SetUp() override {
    forms::Application()->Initialize();
    win::host::SetMessageBoxHook([this](const win::host::MessageBoxInfo& box) -> std::optional<int> {
      boxes.push_back(box);
      return boxAnswer;
    });
  }
  void TearDown() override {
    win::host::SetMessageBoxHook(nullptr);
    for (forms::TCustomForm* f : forms::host::TopLevelForms()) f->Free();
    win::host::ProcessPendingMessages();
  }

  // Pumps messages until `done` holds or the bound passes; answers whether it held.
  static bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      win::host::ProcessPendingMessages();
    }
    return true;
  }

  std::vector<win::host::MessageBoxInfo> boxes;  // every box opened, in order
  std::optional<int> boxAnswer = win::IDOK;      // what the hook answers (nullopt: really show it)
};

}  // namespace zelto::test
