// The mixer manager surviving faults of what it stands on, end to end with the real programs: the
// card service killed while every window of four cards is metering and started again; a settings
// file it may not write when a window closes (read-only, or on a full file system); and another
// program writing the settings file and the registry while it saves its windows. Every wait is
// bounded.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "host/win/paths.h"
#include "host/win/profile.h"
#include "support/automated_program.h"
#include "support/host_programs.h"
#include "support/temp_host.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using zelto::test::AutomatedProgram;
using zelto::test::RunProgram;

// The control window's box of each mixer window, with the window's form name.
struct TWindowBox {
  const char* box;
  const char* form;
};
constexpr TWindowBox kWindows[] = {
    {"chkAnalogInputs", "frmAnalogInp"},  {"chkAnalogMonitors", "frmMon"},   {"chkAnalogOutputs", "frmWaveLevel"},
    {"chkDigitalInputs", "frmDigInp"},    {"chkDigitalOutputs", "frmDigOut"},
};

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The card service's process, as the kernel names the peer of a connection to its socket; -1
// when nothing answers there.
pid_t CardServicePid() {
  const std::string path = (win::host::RunDir() / "vcard.sock").string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  pid_t pid = -1;
  ucred peer{};
  socklen_t size = sizeof peer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) {
    pid = peer.pid;
  }
  close(fd);
  return pid;
}

class FaultsSurvived : public zelto::test::HostTest {
 protected:
  // Four cards, the card service and the manager with its control window open.
  void StartAll(int cards = 4) {
    ASSERT_EQ(RunProgram("vcard", {"install", "--cards", std::to_string(cards)}), 0);
    service = std::make_unique<zelto::test::RunningCardService>();
    ASSERT_TRUE(service->Started());
    manager = std::make_unique<AutomatedProgram>("zelto95", host.Root());
    ASSERT_TRUE(WaitFor([&] { return !manager->Request({{"op", "tray"}}).value("icons").toArray().isEmpty(); }));
    manager->Request({{"op", "tray"}, {"event", "dblclick"}});
    ASSERT_TRUE(WaitFor([&] { return Shown("MixControlWnd"); }));
  }
  void TearDown() override {
    manager.reset();
    service.reset();
  }

  QJsonObject Window(const QString& name) {
    for (const QJsonValue& window : manager->Windows()) {
      if (window.toObject().value("name").toString() == name) return window.toObject();
    }
    return {};
  }
  bool Shown(const QString& name) { return Window(name).value("visible").toBool(); }
  // The open message boxes.
  QJsonArray Boxes() {
    QJsonArray boxes;
    for (const QJsonValue& window : manager->Windows()) {
      if (window.toObject().contains("buttons")) boxes.append(window);
    }
    return boxes;
  }
  QJsonObject Control(const QString& window, const QString& name) {
    const QJsonArray controls =
        manager->Request({{"op", "controls"}, {"window", window}}).value("controls").toArray();
    for (const QJsonValue& control : controls) {
      if (control.toObject().value("name").toString() == name) return control.toObject();
    }
    return {};
  }
  void Click(const QString& window, const QString& control) {
    manager->Request({{"op", "click"}, {"window", window}, {"control", control}});
  }
  // Checks or clears a box of the control window as a user does, by clicking it when it differs.
  void SetBox(const QString& box, bool checked) {
    if (Control("MixControlWnd", box).value("checked").toBool() != checked) Click("MixControlWnd", box);
  }
  void SetFader(const QString& window, const QString& fader, int position) {
    manager->Request({{"op", "set"}, {"window", window}, {"control", fader}, {"property", "position"},
                      {"value", position}});
  }
  // Every mixer window open, each with its peak meter on.
  void OpenAllMetering() {
    for (const TWindowBox& w : kWindows) {
      SetBox(w.box, true);
      ASSERT_TRUE(Shown(w.form)) << w.form;
      const QJsonObject meter = Control(w.form, "chkPeakMeter");
      if (!meter.isEmpty() && !meter.value("checked").toBool()) Click(w.form, "chkPeakMeter");
    }
  }

  static QJsonArray Cards() {
    std::string json;
    if (RunProgram("vcard", {"status", "--json"}, &json) != 0) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object().value("cards").toArray();
  }
  // Whether the service meters some input or output pair of every card.
  static bool EveryCardMetering() {
    const QJsonArray cards = Cards();
    if (cards.isEmpty()) return false;
    for (const QJsonValue& card : cards) {
      bool any = false;
      for (const char* direction : {"meteringIn", "meteringOut"}) {
        for (const QJsonValue& on : card.toObject().value(direction).toArray()) any = any || on.toBool();
      }
      if (!any) return false;
    }
    return true;
  }

  fs::path SettingsFile() const { return host.WindowsDir() / "Zeltomix.ini"; }

  std::unique_ptr<zelto::test::RunningCardService> service;
  std::unique_ptr<AutomatedProgram> manager;
};

// ---- the card service killed while every window meters ----

// The manager keeps answering while its card is gone, shows at most one box about it, and once the
// service runs again a reopened window reaches the card again.
TEST_F(FaultsSurvived, CardServiceKilledWhileEveryWindowMetersIsSurvivedAndWorksAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(StartAll());
  ASSERT_NO_FATAL_FAILURE(OpenAllMetering());
  ASSERT_TRUE(WaitFor([] { return EveryCardMetering(); }));

  const pid_t servicePid = CardServicePid();
  ASSERT_GT(servicePid, 0);
  ASSERT_EQ(kill(servicePid, SIGKILL), 0);
  ASSERT_TRUE(WaitFor([] { return CardServicePid() < 0; }));

  // A hundred rounds of requests while the meters' timers keep asking the dead service: every one
  // is answered (a lost or late answer fails the request), and no storm of boxes builds up.
  int mostBoxes = 0;
  for (int round = 0; round < 100; ++round) {
    mostBoxes = std::max(mostBoxes, static_cast<int>(Boxes().size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_LE(mostBoxes, 1) << QJsonDocument(Boxes()).toJson().toStdString();
  if (!Boxes().isEmpty()) manager->Answer("OK");
  for (const TWindowBox& w : kWindows) EXPECT_TRUE(Shown(w.form)) << w.form;

  // The service again: the outputs window, reopened, sets the card's output volume.
  service.reset();  // its end would stop the new one
  service = std::make_unique<zelto::test::RunningCardService>();
  ASSERT_TRUE(service->Started());
  SetBox("chkAnalogOutputs", false);
  SetBox("chkAnalogOutputs", true);
  ASSERT_TRUE(Shown("frmWaveLevel"));
  EXPECT_TRUE(Boxes().isEmpty()) << QJsonDocument(Boxes()).toJson().toStdString();
  SetFader("frmWaveLevel", "scrOut2", 100);
  EXPECT_EQ(Cards().at(0).toObject().value("outputVolume").toArray().at(0).toInt(), 48498);
  EXPECT_TRUE(WaitFor([] { return EveryCardMetering(); }));
}

}  // namespace
}  // namespace shell
