// The remover in a logged-in session: the mixer manager that the login started runs and holds the
// driver, and the manual's steps ("zelto-card stop", then zeltoui) still remove the card: stopping
// the card's driver lets every program release the cards first. The next login starts nothing of
// the removed card, neither its service nor the manager.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "remover_process.h"
#include "removal_checks.h"
#include "support/host_programs.h"
#include "support/spawned_process.h"
#include "support/temp_host.h"

namespace {

using remover_test::RemoverProcess;
using zelto::test::ProgramProcesses;
using zelto::test::RunProgram;
using zelto::test::WaitFor;

constexpr const char* kDriverFile = "C:\\WINDOWS\\SYSTEM\\Zelto.DRV";

class LoggedInRemovalTest : public zelto::test::HostTest {
 protected:
  void TearDown() override {
    RunProgram("vcard", {"stop"});
    for (pid_t pid : ProgramProcesses("zelto95")) kill(pid, SIGKILL);
  }

  // A login: the session start, as the desktop runs it.
  static int Login(std::string* output) {
    return zelto::test::RunBounded({std::string(ZELTO_BIN_DIR) + "/zelto-session", "start"},
                                   zelto::test::EnvironmentWith({"QT_QPA_PLATFORM=offscreen"}),
                                   std::chrono::seconds(60), output);
  }

  // Whether the process has the card's driver loaded.
  static bool DriverLoaded(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
      if (line.find("Zelto.DRV") != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(LoggedInRemovalTest, TheManualsStepsRemoveTheCardWhileTheLoginsManagerRuns) {
  ASSERT_EQ(RunProgram("vcard", {"install", "--cards", "2"}), 0);
  std::string output;
  ASSERT_EQ(Login(&output), 0) << output;
  ASSERT_TRUE(WaitFor([] { return ProgramProcesses("zelto95").size() == 1; })) << output;
  const pid_t manager = ProgramProcesses("zelto95").front();
  ASSERT_TRUE(WaitFor([&] { return DriverLoaded(manager); })) << "the manager never loaded the driver";

  // zelto-card stop: the manager lets the cards go and ends, the service ends, the driver is free.
  EXPECT_EQ(RunProgram("vcard", {"stop"}), 0);
  EXPECT_TRUE(WaitFor([] { return ProgramProcesses("zelto95").empty(); })) << "the manager still runs";

  // zeltoui: confirmed, it removes everything of the card instead of finding the driver in use.
  RemoverProcess remover(host.Root());
  ASSERT_TRUE(remover.WaitForMessageBox("Warning"));
  remover.Answer("Yes");
  const auto question = remover.WaitForMessageBox("Info");
  ASSERT_TRUE(question.has_value()) << "the removal did not end with its question (the driver still in use?)";
  remover.Answer("No");
  EXPECT_EQ(remover.WaitForExit(), 0);
  EXPECT_FALSE(remover_test::WindowsFileExists(kDriverFile));

  // The next login: no card service, no manager.
  output.clear();
  EXPECT_EQ(Login(&output), 0) << output;
  EXPECT_TRUE(ProgramProcesses("vcard").empty()) << output;
  EXPECT_TRUE(ProgramProcesses("zelto95").empty()) << output;
}

TEST_F(LoggedInRemovalTest, AStoppedCardComesBackWholeAtTheNextStart) {
  ASSERT_EQ(RunProgram("vcard", {"install", "--cards", "2"}), 0);
  std::string output;
  ASSERT_EQ(Login(&output), 0) << output;
  ASSERT_TRUE(WaitFor([] { return ProgramProcesses("zelto95").size() == 1; }));
  ASSERT_TRUE(WaitFor([] { return DriverLoaded(ProgramProcesses("zelto95").front()); }));
  ASSERT_EQ(RunProgram("vcard", {"stop"}), 0);
  ASSERT_TRUE(WaitFor([] { return ProgramProcesses("zelto95").empty(); }));

  // Stopping is not unplugging: both cards are there again, and so is the manager.
  output.clear();
  ASSERT_EQ(Login(&output), 0) << output;
  std::string status;
  ASSERT_EQ(RunProgram("vcard", {"status", "--json"}, &status), 0);
  for (const char* card : {"\"card\":1,\"present\":true", "\"card\":2,\"present\":true"}) {
    EXPECT_NE(status.find(card), std::string::npos) << card << " in " << status;
  }
  EXPECT_TRUE(WaitFor([] { return ProgramProcesses("zelto95").size() == 1; })) << output;
}

}  // namespace
