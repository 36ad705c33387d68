// One manager a host: started a second time (the menu entry, a second logon, by hand) while one
// runs, the mixer manager is not started again; the running one shows its control window, as
// after a double click on its icon, and the second start ends with status 0. Two logons at the
// same moment start it once.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/automated_program.h"
#include "support/host_programs.h"
#include "support/spawned_process.h"
#include "support/temp_host.h"

namespace shell {
namespace {

using zelto::test::AutomatedProgram;
using zelto::test::ProgramProcesses;
using zelto::test::RunBounded;
using zelto::test::SpawnedProcess;
using zelto::test::WaitFor;

constexpr auto kSessionLimit = std::chrono::seconds(60);

class OneManagerTest : public zelto::test::HostTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(zelto::test::RunProgram("vcard", {"install", "--cards", "1"}), 0);
  }
  void TearDown() override {
    for (pid_t pid : ProgramProcesses("zelto95")) kill(pid, SIGTERM);
    WaitFor([] { return ProgramProcesses("zelto95").empty(); }, std::chrono::seconds(10));
    zelto::test::RunProgram("vcard", {"stop"});
  }

  static int Session(const std::vector<std::string>& args, std::string* output) {
    std::vector<std::string> argv = {(zelto::test::BinDir() / "zelto-session").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunBounded(argv, zelto::test::EnvironmentWith({"QT_QPA_PLATFORM=offscreen"}), kSessionLimit, output);
  }

  static bool ControlWindowShown(AutomatedProgram& manager) { return manager.Shown("MixControlWnd"); }
};

TEST_F(OneManagerTest, ASecondStartShowsTheRunningManagerAndEnds) {
  // The first, as from the menu.
  AutomatedProgram manager("zelto-session", host.Root(), {}, {"open", "zelto95"});
  ASSERT_TRUE(WaitFor([&] { return !manager.Request({{"op", "tray"}}).value("icons").toArray().isEmpty(); }));
  ASSERT_FALSE(ControlWindowShown(manager));

  for (const std::vector<std::string>& second : {std::vector<std::string>{"open", "zelto95"},  // menu, terminal
                                                 std::vector<std::string>{"start"}}) {         // a second logon
    SCOPED_TRACE(second.front());
    std::string output;
    EXPECT_EQ(Session(second, &output), 0) << output;
    EXPECT_NE(output.find("runs already"), std::string::npos) << output;
    EXPECT_TRUE(WaitFor([&] { return ControlWindowShown(manager); })) << "the running manager shows nothing";
    EXPECT_EQ(ProgramProcesses("zelto95"), std::vector<pid_t>{manager.Pid()});
    EXPECT_EQ(manager.Request({{"op", "tray"}}).value("icons").toArray().size(), 1);
    manager.Request({{"op", "close"}, {"window", "MixControlWnd"}});
    ASSERT_TRUE(WaitFor([&] { return !ControlWindowShown(manager); }));
  }
}

TEST_F(OneManagerTest, AManagerThatEndedIsStartedAgain) {
  {
    AutomatedProgram manager("zelto-session", host.Root(), {}, {"open", "zelto95"});
    ASSERT_TRUE(WaitFor([&] { return !manager.Request({{"op", "tray"}}).value("icons").toArray().isEmpty(); }));
  }  // killed: its record stays behind, naming a process that is gone
  ASSERT_TRUE(WaitFor([] { return ProgramProcesses("zelto95").empty(); }));
  AutomatedProgram again("zelto-session", host.Root(), {}, {"open", "zelto95"});
  EXPECT_TRUE(WaitFor([&] { return !again.Request({{"op", "tray"}}).value("icons").toArray().isEmpty(); }));
  EXPECT_EQ(ProgramProcesses("zelto95"), std::vector<pid_t>{again.Pid()});
}

TEST_F(OneManagerTest, TwoLogonsAtTheSameMomentStartTheManagerOnce) {
  for (int round = 1; round <= 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<SpawnedProcess>> logons;
    for (int i = 0; i < 2; ++i) {
      logons.push_back(std::make_unique<SpawnedProcess>(
          std::vector<std::string>{(zelto::test::BinDir() / "zelto-session").string(), "start"},
          zelto::test::EnvironmentWith({"QT_QPA_PLATFORM=offscreen"})));
    }
    for (auto& logon : logons) EXPECT_EQ(logon->WaitForExit(kSessionLimit), 0);
    EXPECT_EQ(ProgramProcesses("zelto95").size(), 1u);
    for (pid_t pid : ProgramProcesses("zelto95")) kill(pid, SIGTERM);
    ASSERT_TRUE(WaitFor([] { return ProgramProcesses("zelto95").empty(); }));
  }
}

}  // namespace
}  // namespace shell
