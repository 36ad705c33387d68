/*
 * Tests how the main form answers WM_DEVICECHANGE broadcasts about the card's device node. The
 * fixture installs one card whose device node query answers with kDevNode, then creates the main
 * form and the control window. Each test sends a DEV_BROADCAST_DEVNODE through Broadcast and
 * checks QuitFlag, the application's terminated state and the driver's command log. A query-remove
 * for the card's own node reads the configuration, writes it back marked as removed and ends the
 * loop, while the other broadcasts tried here leave all three untouched.
 */
#include "shell/main_window.h"

#include <gtest/gtest.h>

#include "card/card_tables.h"
#include "card/driver_contract.h"
#include "host/forms/application.h"
#include "host/forms/host.h"
#include "shell/mix_control_wnd.h"
#include "shell/program.h"
#include "shell_fixture.h"

namespace shell {
namespace {

// The node the card reports; the first test asserts that CardDevNode[0] holds this value after
// setup.
constexpr std::uint32_t kDevNode = 0x00C0FFEE;

// Concatenates count copies of text, and a count of zero or less gives an empty string; it builds
// the expected hex of the unchanged configuration bytes.
std::string Repeat(const std::string& text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

class CardRemovalTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    AddCard(0);
    // These four bytes are kDevNode in little-endian order, which is how CardDevNode[0] comes to
    // equal kDevNode.
    driver->SetBlock(win::host::WaveDirection::Out, card::WODM_GET_DEVNODE, {0xEE, 0xFF, 0xC0, 0x00});
    InstallDrivers();
    // QuitFlag is state outside the fixture, so it is cleared before the form is built and each
    // test starts from false.
    QuitFlag = false;
    frmMain = new TfrmMain(nullptr);
    MixControlWnd = new TMixControlWnd(nullptr);
  }
  void TearDown() override {
    // Clears the terminated state a removal test leaves behind, so later tests do not start with
    // Terminated already true.
    forms::host::ClearTerminated();
    DestroyControlWindow();
    frmMain->Free();
    frmMain = nullptr;
    test::ShellTest::TearDown();
  }

  win::LRESULT Broadcast(win::WPARAM event, win::DWORD type, win::DWORD devNode) {
    // Fields in order are size, device type, a zero word and the node; the handler's answer comes
    // back as the message result.
    win::DEV_BROADCAST_DEVNODE header{sizeof header, type, 0, devNode};
    return win::SendMessageA(frmMain->Handle(), win::WM_DEVICECHANGE, event, reinterpret_cast<win::LPARAM>(&header));
  }
};

TEST_F(CardRemovalTest, QueryRemoveOfACardMarksTheRemovalAndEndsTheLoopAndModalDialogs) {
  ASSERT_EQ(card::CardDevNode[0], kDevNode);
  MixControlWnd->Show();
  EXPECT_EQ(Broadcast(win::DBT_DEVICEQUERYREMOVE, win::DBT_DEVTYP_DEVNODE, kDevNode), win::TRUE);
  EXPECT_TRUE(QuitFlag);
  EXPECT_TRUE(forms::Application()->Terminated());
  // The control window goes when the loop has ended, not under the handlers still running.
  EXPECT_NE(MixControlWnd, nullptr);
  // getconfig, then setconfig with the removal flag (-1) in the first word of what getconfig read.
  const auto commands = DriverLog();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].substr(0, 10), "getconfig ");
  // The first four bytes become FFFFFFFF and the rest keep the A5 fill the fake driver returned,
  // so only the removal flag changes.
  EXPECT_EQ(commands[1], "setconfig FFFFFFFF" + Repeat("A5", card::kConfigRecordSize - 4));
}

TEST_F(CardRemovalTest, FailedGetconfigWritesNothingButStillEnds) {
  env.Set("FAKE_DRIVER_MODE", "fail");
  EXPECT_EQ(Broadcast(win::DBT_DEVICEQUERYREMOVE, win::DBT_DEVTYP_DEVNODE, kDevNode), win::TRUE);
  EXPECT_TRUE(QuitFlag);
  EXPECT_TRUE(forms::Application()->Terminated());
  const auto commands = DriverLog();
  // A failed read leaves exactly one logged command: no setconfig follows, yet the loop still
  // ends.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].substr(0, 9), "getconfig");
}

struct IgnoredCase {
  const char* name;
  win::WPARAM event;
  win::DWORD type;
  win::DWORD devNode;
};

TEST_F(CardRemovalTest, OtherBroadcastsChangeNothingAndAreAnsweredTrue) {
  // A node off by one, an event other than query-remove, and a device type that is not a device
  // node must each be ignored.
  const IgnoredCase cases[] = {
      {"unknown node", win::DBT_DEVICEQUERYREMOVE, win::DBT_DEVTYP_DEVNODE, kDevNode + 1},
      {"remove complete", win::DBT_DEVICEREMOVECOMPLETE, win::DBT_DEVTYP_DEVNODE, kDevNode},
      {"not a device node", win::DBT_DEVICEQUERYREMOVE, 5, kDevNode},
  };
  for (const IgnoredCase& c : cases) {
    EXPECT_EQ(Broadcast(c.event, c.type, c.devNode), win::TRUE) << c.name;
    EXPECT_FALSE(QuitFlag) << c.name;
    EXPECT_FALSE(forms::Application()->Terminated()) << c.name;
  }
  EXPECT_TRUE(DriverLog().empty());
}

}  // namespace
}  // namespace shell
