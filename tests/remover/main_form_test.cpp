// The progress window starts the removal from its message loop, once, after it was activated.
#include "remover/main_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/forms/application.h"
#include "host/win/gui/messagebox.h"
#include "host/win/paths.h"
#include "remover/program_start.h"
#include "support/temp_host.h"

namespace {

class MainFormTest : public zelto::test::HostTest {
 protected:
  void SetUp() override {
    win::host::SetMessageBoxHook([this](const win::host::MessageBoxInfo& box) -> std::optional<int> {
      boxes.push_back(box.caption);
      return win::IDNO;
    });
    remover::ProgramState() = {win::host::SystemDirectory(), false};
    form = new remover::TfrmMain(nullptr);
  }
  void TearDown() override {
    forms::FreeAndNil(form);
    win::host::SetMessageBoxHook(nullptr);
  }

  std::vector<std::string> boxes;
  remover::TfrmMain* form = nullptr;
};

// Activated, deactivated by another program and activated again before the loop ran: the
// procedure runs once, from the message loop, and then closes the window.
TEST_F(MainFormTest, RunsTheProcedureOnceAfterTheFirstActivation) {
  EXPECT_EQ(form->Caption(), "ZeltoRemover");
  form->Show();
  form->ActivateChanged(true);
  form->ActivateChanged(false);
  form->ActivateChanged(true);
  EXPECT_TRUE(boxes.empty()) << "ran inside the activation";
  forms::Application()->ProcessMessages();
  EXPECT_EQ(boxes, std::vector<std::string>{"Info"});
  EXPECT_EQ(form->ProgressBar->Position(), 100);
  EXPECT_FALSE(form->Visible());
}

}  // namespace
