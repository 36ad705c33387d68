// The analog input and input monitor windows of the real mixer manager on a demo host with two
// virtual cards, driven through the automation channel; what reaches the card is read back from
// the card service's status.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "support/automated_program.h"
#include "support/host_programs.h"
#include "support/temp_host.h"

namespace shell {
namespace {

using zelto::test::AutomatedProgram;
using zelto::test::RunProgram;

class InputWindowsEndToEnd : public zelto::test::HostTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunProgram("vcard", {"install", "--cards", "2"}), 0);
    service = std::make_unique<zelto::test::RunningCardService>();
    ASSERT_TRUE(service->Started());
  }

  // `vcard status --json`: every value of every card.
  static QJsonObject CardStatus() {
    const std::string command = (zelto::test::BinDir() / "vcard").string() + " status --json";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
      pclose(pipe);
    }
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
  }
  // Card c (0-based): one of its values ("inputGain", "pairState", "punch", ...).
  static QJsonArray CardValue(int c, const char* key) {
    return CardStatus().value("cards").toArray().at(c).toObject().value(key).toArray();
  }
  static std::vector<int> Ints(const QJsonArray& values) {
    std::vector<int> ints;
    for (const QJsonValue& v : values) ints.push_back(v.toInt());
    return ints;
  }

  // Starts the manager and opens its control window from the icon.
  void StartManager() {
    manager = std::make_unique<AutomatedProgram>("zelto95", host.Root());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (manager->Request({{"op", "tray"}}).value("icons").toArray().isEmpty()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no notification icon";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    manager->Request({{"op", "tray"}, {"event", "dblclick"}});
  }
  void Click(const char* window, const QString& control) {
    manager->Request({{"op", "click"}, {"window", window}, {"control", control}});
  }
  QJsonArray Controls(const char* window) {
    return manager->Request({{"op", "controls"}, {"window", window}}).value("controls").toArray();
  }
  // "#N" of the monitor window's button with that caption and group index (the clones of the
  // second card's buttons have no names).
  QString MonitorButton(const char* caption, int groupIndex) {
    for (const QJsonValue& v : Controls("frmMon")) {
      const QJsonObject c = v.toObject();
      if (c.value("caption").toString() == caption && c.value("groupIndex").toInt() == groupIndex) {
        return "#" + QString::number(c.value("index").toInt());
      }
    }
    ADD_FAILURE() << caption << " " << groupIndex;
    return {};
  }
  QJsonObject Control(const char* window, const QString& name) {
    for (const QJsonValue& v : Controls(window)) {
      const QJsonObject c = v.toObject();
      if (c.value("name").toString() == name || "#" + QString::number(c.value("index").toInt()) == name) return c;
    }
    return {};
  }

  std::unique_ptr<zelto::test::RunningCardService> service;
  std::unique_ptr<AutomatedProgram> manager;
};

TEST_F(InputWindowsEndToEnd, FadersSourcesAndMonitorModesReachTheCard) {
  StartManager();
  Click("MixControlWnd", "chkAnalogInputs");
  ASSERT_TRUE(Control("frmAnalogInp", "Slider9").value("visible").toBool());

  // The second card's first fader, linked to its partner: both input gains follow.
  manager->Request({{"op", "drag"}, {"window", "frmAnalogInp"}, {"control", "Slider9"}, {"dy", -40}});
  const int position = Control("frmAnalogInp", "Slider9").value("position").toInt();
  EXPECT_GT(position, 0);
  EXPECT_EQ(Ints(CardValue(1, "inputGain")).at(0), 2 * position);
  EXPECT_EQ(Ints(CardValue(1, "inputGain")).at(1), 2 * position);

  // "CD", then "Mic" of the right input, on the second card's pair 2.
  Click("frmAnalogInp", "Route0002000A");
  EXPECT_EQ(Ints(CardValue(1, "pairState").at(1).toArray()), (std::vector<int>{2, 0, 2, 0}));
  Click("frmAnalogInp", "Route0001000B");
  EXPECT_EQ(Ints(CardValue(1, "pairState").at(1).toArray()), (std::vector<int>{1, 0, 1, 0}));

  // The monitor window's "OnRec", then "On", of the same pair (group index 4 * 1 + 2).
  Click("MixControlWnd", "chkAnalogMonitors");
  Click("frmMon", MonitorButton("OnRec", 6));
  EXPECT_EQ(Ints(CardValue(1, "pairState").at(1).toArray()), (std::vector<int>{1, 0, 1, 1}));
  EXPECT_EQ(Ints(CardValue(1, "punch").at(1).toArray()), (std::vector<int>{0xFFFF, 0xFFFF}));

  // With both windows open a source change keeps the monitoring the other window set, and the
  // monitor window shows it again after reading the card.
  Click("frmAnalogInp", "Route0002000A");
  EXPECT_EQ(Ints(CardValue(1, "pairState").at(1).toArray()), (std::vector<int>{2, 0, 2, 1}));
  EXPECT_TRUE(Control("frmMon", MonitorButton("OnRec", 6)).value("down").toBool());

  Click("frmMon", MonitorButton("On", 6));
  EXPECT_EQ(Ints(CardValue(1, "pairState").at(1).toArray()), (std::vector<int>{2, 0, 2, 2}));
  EXPECT_EQ(Ints(CardValue(1, "punch").at(1).toArray()), (std::vector<int>{0, 0}));
}

}  // namespace
}  // namespace shell
