// The control window's window boxes: a box opens and closes its mixer window, a window closed by
// its own close button clears its box, a failed creation unchecks the box silently, the windows
// open when the control window closed open again with it, and always-on-top reaches every window
// the control window owns.
#include <gtest/gtest.h>

#include <QWidget>

#include "card/driver_contract.h"
#include "host/forms/host.h"
#include "host/wave/wave_driver_abi.h"
#include "host/win/profile.h"
#include "mixer/form_utils.h"
#include "mixer/mixer_window.h"
#include "shell/mix_control_wnd.h"
#include "shell_fixture.h"

namespace shell {
namespace {

class WindowBoxesTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    AddCard(0);
    AddCard(1);
  }
  void TearDown() override {
    DestroyControlWindow();
    win::host::ProcessPendingMessages();
    test::ShellTest::TearDown();
  }
  void Create() {
    InstallDrivers();
    MixControlWnd = new TMixControlWnd(nullptr);
  }
  static bool Topmost(const forms::TCustomForm* form) {
    return (form->Peer()->windowFlags() & Qt::WindowStaysOnTopHint) != 0;
  }
};

TEST_F(WindowBoxesTest, TheBoxOpensAndClosesItsWindow) {
  Create();
  MixControlWnd->Show();
  MixControlWnd->chkAnalogOutputs->SetChecked(true);
  ASSERT_NE(frmWaveLevel, nullptr);
  EXPECT_TRUE(frmWaveLevel->Visible());
  EXPECT_EQ(frmWaveLevel->Owner(), MixControlWnd);
  EXPECT_EQ(frmWaveLevel->Caption(), "Analog Outputs");
  EXPECT_EQ(driver->OpenHandles().size(), 16u);
  // Checking again changes nothing.
  mixer::TMixerWindow* first = frmWaveLevel;
  MixControlWnd->WindowBoxClick(MixControlWnd->chkAnalogOutputs);
  EXPECT_EQ(frmWaveLevel, first);
  MixControlWnd->chkAnalogOutputs->SetChecked(false);
  EXPECT_EQ(frmWaveLevel, nullptr);
  EXPECT_TRUE(driver->OpenHandles().empty());
  EXPECT_TRUE(boxes.empty());
}

// Each row of the table of kinds: its box, standing in the first panel top down, opens a window
// of the row's caption into the row's reference.
TEST_F(WindowBoxesTest, EveryKindsBoxOpensAWindowOfItsCaptionIntoItsReference) {
  Create();
  MixControlWnd->Show();
  int lastTop = -1;
  for (int i = 0; i < MixControlWnd->Panel1->ControlCount(); ++i) {
    EXPECT_GT(MixControlWnd->Panel1->Controls(i)->Top(), lastTop) << "the boxes are made top down";
    lastTop = MixControlWnd->Panel1->Controls(i)->Top();
  }
  EXPECT_EQ(MixControlWnd->Panel1->ControlCount(), static_cast<int>(TMixControlWnd::WindowKinds().size()));
  for (const TWindowKind& kind : TMixControlWnd::WindowKinds()) {
    forms::TCheckBox* box = MixControlWnd->Box(kind);
    ASSERT_NE(box, nullptr) << kind.caption;
    EXPECT_EQ(box->Parent(), MixControlWnd->Panel1) << kind.caption;
    box->SetChecked(true);
    ASSERT_NE(*kind.reference, nullptr) << kind.caption;
    EXPECT_EQ((*kind.reference)->Caption(), kind.caption);
    box->SetChecked(false);
    EXPECT_EQ(*kind.reference, nullptr) << kind.caption;
  }
}

// The digital windows through their boxes: two handles per card each, and their own close button
// clears their box.
TEST_F(WindowBoxesTest, TheDigitalBoxesOpenAndCloseTheirWindows) {
  struct Case {
    controls::TExtCheckBox* TMixControlWnd::*box;
    mixer::TMixerWindow** window;
    const char* className;
    const char* caption;
  };
  Create();
  MixControlWnd->Show();
  const Case cases[] = {{&TMixControlWnd::chkDigitalInputs, &frmDigInp, "TfrmDigInp", "Digital Input"},
                        {&TMixControlWnd::chkDigitalOutputs, &frmDigOut, "TfrmDigOut", "Digital Output"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    forms::TCheckBox* box = MixControlWnd->*c.box;
    box->SetChecked(true);
    ASSERT_NE(*c.window, nullptr);
    EXPECT_STREQ((*c.window)->ClassName(), c.className);
    EXPECT_EQ((*c.window)->Caption(), c.caption);
    EXPECT_TRUE((*c.window)->Visible());
    EXPECT_EQ(driver->OpenHandles().size(), 4u);
    (*c.window)->Close();
    win::host::ProcessPendingMessages();
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(*c.window, nullptr);
    EXPECT_TRUE(driver->OpenHandles().empty());

    box->SetChecked(true);
    ASSERT_NE(*c.window, nullptr);
    box->SetChecked(false);
    EXPECT_EQ(*c.window, nullptr);
    EXPECT_TRUE(driver->OpenHandles().empty());
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowBoxesTest, AWindowClosedByItsCloseButtonClearsItsBox) {
  Create();
  MixControlWnd->Show();
  MixControlWnd->chkAnalogOutputs->SetChecked(true);
  ASSERT_NE(frmWaveLevel, nullptr);
  frmWaveLevel->Close();
  win::host::ProcessPendingMessages();
  EXPECT_FALSE(MixControlWnd->chkAnalogOutputs->Checked());
  EXPECT_EQ(frmWaveLevel, nullptr);
  EXPECT_TRUE(driver->OpenHandles().empty());
}

TEST_F(WindowBoxesTest, AClosedMessageForNoOpenWindowChangesNothing) {
  Create();
  MixControlWnd->chkAnalogOutputs->SetChecked(true);
  for (win::LPARAM lParam : {win::LPARAM{0}, static_cast<win::LPARAM>(MixControlWnd->Handle())}) {
    win::SendMessageA(MixControlWnd->Handle(), WM_MIXER_CLOSED, 0, lParam);
    EXPECT_TRUE(MixControlWnd->chkAnalogOutputs->Checked()) << lParam;
    EXPECT_NE(frmWaveLevel, nullptr) << lParam;
  }
}

TEST_F(WindowBoxesTest, AWindowWhoseHandlesCannotBeOpenedIsDroppedSilently) {
  driver->SetAnswer(win::host::WaveDirection::Out, 5, win::WODM_OPEN, win::MMSYSERR_ALLOCATED);
  Create();
  MixControlWnd->chkAnalogOutputs->SetChecked(true);
  EXPECT_FALSE(MixControlWnd->chkAnalogOutputs->Checked());
  EXPECT_EQ(frmWaveLevel, nullptr);
  EXPECT_TRUE(driver->OpenHandles().empty());
  EXPECT_TRUE(boxes.empty());
  // Its automatic section was not overwritten with the design's state.
  EXPECT_EQ(win::TIniFile("Zeltomix.ini").ReadString("Analog Outputs", "chkPeakMeter", "none"), "none");
}

TEST_F(WindowBoxesTest, WindowsOpenWhenTheControlWindowClosedOpenAgainWithIt) {
  Create();
  MixControlWnd->Show();
  MixControlWnd->chkAnalogOutputs->SetChecked(true);
  MixControlWnd->Close();
  EXPECT_FALSE(MixControlWnd->Visible());
  EXPECT_FALSE(MixControlWnd->chkAnalogOutputs->Checked());
  EXPECT_EQ(frmWaveLevel, nullptr);
  EXPECT_EQ(win::TIniFile("Zeltomix.ini").ReadString("Zelto", "chkAnalogOutputs", "?"), "1");
  win::SendMessageA(MixControlWnd->Handle(), WM_TRAY_CALLBACK, 0, win::WM_LBUTTONDBLCLK);
  EXPECT_TRUE(MixControlWnd->chkAnalogOutputs->Checked());
  ASSERT_NE(frmWaveLevel, nullptr);
  EXPECT_TRUE(frmWaveLevel->Visible());
}

TEST_F(WindowBoxesTest, StayOnTopReachesTheControlWindowAndEveryWindowItOwns) {
  Create();
  MixControlWnd->Show();
  MixControlWnd->chkAnalogOutputs->SetChecked(true);
  MixControlWnd->chkStayOnTop->SetChecked(true);
  EXPECT_TRUE(Topmost(MixControlWnd));
  EXPECT_TRUE(Topmost(frmWaveLevel));
  // Another application taking the focus runs the stay-on-top handling again.
  forms::Application()->SetActive(true);
  mixer::SetStayOnTop(frmWaveLevel, false);
  forms::Application()->SetActive(false);
  EXPECT_TRUE(Topmost(frmWaveLevel));
  MixControlWnd->chkStayOnTop->SetChecked(false);
  EXPECT_FALSE(Topmost(frmWaveLevel));
}

}  // namespace
}  // namespace shell
