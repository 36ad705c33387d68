// A card service that hangs (stopped with SIGSTOP, as a process blocked on a stalled disk is)
// while the real mixer manager meters four cards: the manager keeps answering, its meters fall
// dark instead of showing stale peaks, metering comes back by itself when the service goes on, and
// the host's shutdown during the hang still ends the program with its sections saved. Every wait
// is bounded.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/win/profile.h"
#include "support/automated_program.h"
#include "support/host_programs.h"
#include "support/temp_host.h"

namespace shell {
namespace {

using Clock = std::chrono::steady_clock;
using zelto::test::AutomatedProgram;
using zelto::test::RunProgram;
using zelto::test::WaitFor;

// Far above what the manager needs while the card hangs (the driver waits at most 0.3 s once,
// then fails at once), far below what one poll took when every pair waited for the card (4 s
// each, 16 pairs).
constexpr auto kAnswerBound = std::chrono::seconds(2);

// The card service stopped for the scope (or until Continue), and let go on in any case, so that
// the test's end can stop it.
class StoppedService {
 public:
  explicit StoppedService(pid_t pid) : pid_(pid) { stopped_ = pid_ > 0 && kill(pid_, SIGSTOP) == 0; }
  ~StoppedService() { Continue(); }
  StoppedService(const StoppedService&) = delete;
  StoppedService& operator=(const StoppedService&) = delete;
  bool Stopped() const { return stopped_; }
  void Continue() {
    if (stopped_) kill(pid_, SIGCONT);
    stopped_ = false;
  }

 private:
  pid_t pid_;
  bool stopped_ = false;
};

class HungCardTest : public zelto::test::HostTest {
 protected:
  // Four cards, the card service and the manager with Analog Outputs open and metering.
  void StartMetering() {
    ASSERT_EQ(RunProgram("vcard", {"install", "--cards", "4"}), 0);
    service = std::make_unique<zelto::test::RunningCardService>();
    ASSERT_TRUE(service->Started());
    manager = std::make_unique<AutomatedProgram>("zelto95", host.Root());
    ASSERT_TRUE(WaitFor([&] { return !manager->Request({{"op", "tray"}}).value("icons").toArray().isEmpty(); }));
    manager->Request({{"op", "tray"}, {"event", "dblclick"}});
    manager->Request({{"op", "click"}, {"window", "MixControlWnd"}, {"control", "chkAnalogOutputs"}});
    ASSERT_TRUE(WaitFor([&] { return LitMeters() > 0; })) << "the meters never lit";
  }

  // How many level meters of Analog Outputs show a lit lamp.
  int LitMeters() {
    const QJsonArray controls =
        manager->Request({{"op", "controls"}, {"window", "frmWaveLevel"}}).value("controls").toArray();
    return static_cast<int>(std::count_if(controls.begin(), controls.end(), [](const QJsonValue& control) {
      return control.toObject().value("class").toString() == "TLevelMeter" &&
             !control.toObject().value("litLamps").toArray().isEmpty();
    }));
  }

  static bool SettingsSection(const char* section) {
    char keys[4096] = {};
    return win::GetPrivateProfileStringA(section, nullptr, "", keys, sizeof keys, "Zeltomix.ini") > 0;
  }

  std::unique_ptr<zelto::test::RunningCardService> service;
  std::unique_ptr<AutomatedProgram> manager;
};

TEST_F(HungCardTest, TheManagerKeepsAnsweringAndMeteringComesBackByItself) {
  ASSERT_NO_FATAL_FAILURE(StartMetering());
  StoppedService hung(zelto::test::CardServicePid());
  ASSERT_TRUE(hung.Stopped());

  // Three seconds of requests while the meters' timers keep polling the hung card, a fader moved
  // now and then: each is answered, and soon.
  std::vector<Clock::duration> answers;
  for (const auto end = Clock::now() + std::chrono::seconds(3); Clock::now() < end;) {
    const auto asked = Clock::now();
    if (answers.size() % 10 == 0) {
      manager->Request({{"op", "set"}, {"window", "frmWaveLevel"}, {"control", "scrOut2"}, {"property", "position"},
                        {"value", static_cast<int>(answers.size())}});
    } else {
      manager->Request({{"op", "windows"}});
    }
    answers.push_back(Clock::now() - asked);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(answers.empty());
  std::sort(answers.begin(), answers.end());
  EXPECT_LT(answers.back(), kAnswerBound);
  RecordProperty("slowest_answer_ms",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(answers.back()).count()));
  RecordProperty("median_answer_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          answers[answers.size() / 2]).count()));

  // No peak reaches the meters while the card hangs: they fall dark, tick by tick.
  EXPECT_TRUE(WaitFor([&] { return LitMeters() == 0; }));

  hung.Continue();
  EXPECT_TRUE(WaitFor([&] { return LitMeters() > 0; })) << "metering did not come back";
}

TEST_F(HungCardTest, ShutdownDuringTheHangEndsTheProgramWithItsSectionsSaved) {
  ASSERT_NO_FATAL_FAILURE(StartMetering());
  StoppedService hung(zelto::test::CardServicePid());
  ASSERT_TRUE(hung.Stopped());
  // A poll or two meet the hung card first.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  ASSERT_EQ(kill(manager->Pid(), SIGTERM), 0);
  EXPECT_EQ(manager->WaitForExit(std::chrono::seconds(5)), 0);
  EXPECT_TRUE(SettingsSection("Analog Outputs"));
  EXPECT_TRUE(SettingsSection("Zelto"));
}

}  // namespace
}  // namespace shell
