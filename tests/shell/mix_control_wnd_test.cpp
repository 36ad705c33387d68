/*
 * Tests the control window built against the recording wave driver. It covers the error box and
 * disabled controls when no card is found and the quiet, enabled, hidden state with one card. It
 * also checks the order, texts, tags and fixed size of the components, which tray callbacks show
 * the window, and the two settings commands at the end of its system menu. Create installs the
 * drivers before constructing the window, and the window reports a missing card through the
 * message-box hook the fixture captures.
 */
#include "shell/mix_control_wnd.h"

#include <gtest/gtest.h>

#include "card/card_tables.h"
#include "shell_fixture.h"

namespace shell {
namespace {

class ControlWindowTest : public test::ShellTest {
 protected:
  // The window is destroyed while the base fixture's message-box hook is still installed.
  void TearDown() override {
    DestroyControlWindow();
    test::ShellTest::TearDown();
  }
  void Create() {
    // Cards must be added with AddCard before this call, because the constructor reads what these
    // installed drivers offer, as CardsPresent and CardCount show.
    InstallDrivers();
    MixControlWnd = new TMixControlWnd(nullptr);
  }
};

TEST_F(ControlWindowTest, WithoutCardsTellsSoAndDisablesEveryControl) {
  Create();
  EXPECT_FALSE(card::CardsPresent);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Zelto Treiber konnte nicht geöffnet werden.");
  EXPECT_EQ(boxes[0].caption, "Fehler");
  EXPECT_EQ(boxes[0].icon, win::MB_ICONERROR);
  // The box is owned by the control window's own handle, so that handle already exists when the
  // constructor reports the failure.
  EXPECT_EQ(boxes[0].owner, MixControlWnd->Handle());
  for (forms::TControl* control : {static_cast<forms::TControl*>(MixControlWnd->Panel1),
                                   static_cast<forms::TControl*>(MixControlWnd->chkAnalogInputs),
                                   static_cast<forms::TControl*>(MixControlWnd->chkStayOnTop),
                                   static_cast<forms::TControl*>(MixControlWnd->chkSettings)}) {
    EXPECT_FALSE(control->Enabled()) << control->Name();
  }
}

TEST_F(ControlWindowTest, WithACardIsQuietAndEnabled) {
  AddCard(0);
  Create();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(card::CardCount, 1);
  EXPECT_EQ(MixControlWnd->Caption(), "Zelto");
  EXPECT_TRUE(MixControlWnd->chkAnalogInputs->Enabled());
  // The window starts hidden, and only the tray's left double click shows it.
  EXPECT_FALSE(MixControlWnd->Visible());
}

TEST_F(ControlWindowTest, ControlsInCreationOrderWithTheirTexts) {
  AddCard(0);
  Create();
  const char* names[] = {"Panel1",           "chkAnalogInputs", "chkAnalogMonitors", "chkAnalogOutputs",
                         "chkDigitalInputs", "chkDigitalOutputs", "Panel2",          "chkStayOnTop",
                         "Panel3",           "chkSettings"};
  // The names below follow the order in which the components are created, and Components(i) keeps
  // that order.
  ASSERT_EQ(MixControlWnd->ComponentCount(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(MixControlWnd->Components(i)->Name(), names[i]);
  EXPECT_EQ(MixControlWnd->chkStayOnTop->Caption(), " Immer im &Vordergrund");
  EXPECT_EQ(MixControlWnd->chkStayOnTop->CaptionEnglish(), " Always On &Top");
  EXPECT_EQ(MixControlWnd->chkSettings->Tag(), 0);
  EXPECT_EQ(MixControlWnd->chkAnalogInputs->Tag(), -1);
  EXPECT_EQ(MixControlWnd->Width(), 182);
  EXPECT_EQ(MixControlWnd->Height(), 180);
}

TEST_F(ControlWindowTest, SizeIsFixed) {
  AddCard(0);
  Create();
  // Asking for 400 by 500 still leaves the window at 182 by 180.
  MixControlWnd->SetBounds(10, 10, 400, 500);
  EXPECT_EQ(MixControlWnd->Width(), 182);
  EXPECT_EQ(MixControlWnd->Height(), 180);
}

TEST_F(ControlWindowTest, OnlyALeftDoubleClickOnTheIconShowsTheWindow) {
  AddCard(0);
  Create();
  // Each mouse message arrives as the callback's lParam, and none of these four shows the window.
  for (win::LPARAM mouse : {win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, win::WM_RBUTTONUP, win::WM_RBUTTONDBLCLK}) {
    win::SendMessageA(MixControlWnd->Handle(), WM_TRAY_CALLBACK, 0, mouse);
    EXPECT_FALSE(MixControlWnd->Visible()) << mouse;
  }
  // Minimizing first shows that the double click also restores the window state to normal, not
  // only its visibility.
  MixControlWnd->SetWindowState(forms::wsMinimized);
  win::SendMessageA(MixControlWnd->Handle(), WM_TRAY_CALLBACK, 0, win::WM_LBUTTONDBLCLK);
  EXPECT_TRUE(MixControlWnd->Visible());
  EXPECT_EQ(MixControlWnd->WindowState(), forms::wsNormal);
}

TEST_F(ControlWindowTest, SystemMenuOffersLoadingAndSavingAllSettings) {
  AddCard(0);
  Create();
  const auto entries = win::host::SystemMenuEntries(MixControlWnd->Handle());
  // The two settings commands come last, after a separator, so the three final entries are read
  // from the end of the menu.
  ASSERT_GE(entries.size(), 3u);
  const auto& load = entries[entries.size() - 2];
  const auto& save = entries[entries.size() - 1];
  EXPECT_TRUE(entries[entries.size() - 3].separator);
  EXPECT_EQ(load.id, CMD_LOAD_SETTINGS);
  EXPECT_EQ(load.text, " Einstellungen &laden ...");
  EXPECT_EQ(save.id, CMD_SAVE_SETTINGS);
  EXPECT_EQ(save.text, " Einstellungen sp&eichern ...");
}

}  // namespace
}  // namespace shell
