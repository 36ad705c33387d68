// The control window's settings box: it stands for the configuration dialog of the first card.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/dlg_config.h"
#include "shell/mix_control_wnd.h"
#include "shell_fixture.h"

namespace shell {
namespace {

class SettingsBoxTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    AddCard(0);
    // A second card lets the dialog report a card count of 2 while it shows card index 0.
    AddCard(1);
    InstallDrivers();
    MixControlWnd = new TMixControlWnd(nullptr);
  }
  void TearDown() override {
    DestroyControlWindow();
    test::ShellTest::TearDown();
  }
};

TEST_F(SettingsBoxTest, CheckingReadsTheConfigurationAndShowsTheFirstCardsDialog) {
  // Checking the box sends one getconfig before the dialog is made, and fill mode answers with
  // every byte set to 0xA5.
  MixControlWnd->chkSettings->SetChecked(true);
  ASSERT_EQ(DriverLog().size(), 1u);
  EXPECT_EQ(DriverLog()[0].substr(0, 10), "getconfig ");
  for (std::uint8_t byte : MixControlWnd->ConfigRecord.bytes) ASSERT_EQ(byte, 0xA5);  // what the driver gave

  ASSERT_NE(dlgConfig, nullptr);
  EXPECT_TRUE(dlgConfig->Visible());
  EXPECT_FALSE(dlgConfig->Modal());
  EXPECT_EQ(dlgConfig->Owner(), MixControlWnd);
  EXPECT_EQ(dlgConfig->CardIndex(), 0);
  EXPECT_EQ(dlgConfig->CardCount(), 2);
  EXPECT_EQ(dlgConfig->Caption(), "Zelto Einstellungen Karte #1");

  // Unchecking frees the dialog, which clears dlgConfig and removes it from the control window's
  // components.
  MixControlWnd->chkSettings->SetChecked(false);
  EXPECT_EQ(dlgConfig, nullptr);
  EXPECT_EQ(MixControlWnd->FindComponent("dlgConfig"), nullptr);
}

TEST_F(SettingsBoxTest, AFailedReadOpensNothingAndLeavesTheBoxChecked) {
  // In fail mode getconfig fails, so no dialog is made and no box is shown, yet the box stays
  // checked.
  env.Set("FAKE_DRIVER_MODE", "fail");
  MixControlWnd->chkSettings->SetChecked(true);
  EXPECT_EQ(dlgConfig, nullptr);
  EXPECT_TRUE(MixControlWnd->chkSettings->Checked());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsBoxTest, ClosingTheDialogClearsTheBoxAndFreesTheDialog) {
  MixControlWnd->chkSettings->SetChecked(true);
  ASSERT_NE(dlgConfig, nullptr);
  dlgConfig->btnCancel->Click();
  // The close takes effect only once pending messages are processed, so the box and dlgConfig are
  // checked afterwards.
  forms::Application()->ProcessMessages();
  EXPECT_FALSE(MixControlWnd->chkSettings->Checked());
  EXPECT_EQ(dlgConfig, nullptr);
  EXPECT_EQ(MixControlWnd->FindComponent("dlgConfig"), nullptr);
}

}  // namespace
}  // namespace shell
