// The digital windows of the real mixer manager on a two-card demo host: opening one starts the
// card service's S/PDIF metering on both cards, its meters show the card's peaks, and closing it
// stops the metering again.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <string>
#include <vector>

#include "support/automated_program.h"
#include "support/host_programs.h"
#include "support/temp_host.h"

namespace shell {
namespace {

using zelto::test::AutomatedProgram;
using zelto::test::RunProgram;
using zelto::test::WaitFor;

constexpr int kSpdifPair = 4;

class DigitalWindowsEndToEnd : public zelto::test::HostTest {
 protected:
  void SetUp() override { ASSERT_EQ(RunProgram("vcard", {"install", "--cards", "2"}), 0); }

  // The card service's S/PDIF metering switch of both cards in one direction ("meteringIn" or
  // "meteringOut").
  static std::vector<bool> SpdifMetering(const char* direction) {
    std::string json;
    if (RunProgram("vcard", {"status", "--json"}, &json) != 0) return {};
    const QJsonArray cards = QJsonDocument::fromJson(QByteArray::fromStdString(json))["cards"].toArray();
    std::vector<bool> on;
    for (int card = 0; card < 2; ++card) on.push_back(cards[card][direction][kSpdifPair].toBool());
    return on;
  }

  static QJsonObject Control(AutomatedProgram& program, const char* window, const char* name) {
    const QJsonArray controls = program.Request({{"op", "controls"}, {"window", window}})["controls"].toArray();
    for (const QJsonValue& control : controls) {
      if (control["name"].toString() == name) return control.toObject();
    }
    return {};
  }

  static bool Visible(AutomatedProgram& program, const char* form) {
    for (const QJsonValue& window : program.Windows()) {
      if (window["name"].toString() == form) return window["visible"].toBool();
    }
    return false;
  }

  // The levels of every meter of the window, card by card.
  static std::vector<int> MeterLevels(AutomatedProgram& program, const char* window) {
    std::vector<int> levels;
    const QJsonArray controls = program.Request({{"op", "controls"}, {"window", window}})["controls"].toArray();
    for (const QJsonValue& control : controls) {
      if (control["class"].toString() == "TLevelMeter") levels.push_back(control["level"].toInt());
    }
    return levels;
  }
};

TEST_F(DigitalWindowsEndToEnd, EachWindowMetersBothCardsWhileItIsOpen) {
  struct Case {
    const char* box;
    const char* form;
    const char* direction;
  } cases[] = {{"chkDigitalInputs", "frmDigInp", "meteringIn"}, {"chkDigitalOutputs", "frmDigOut", "meteringOut"}};

  zelto::test::RunningCardService service;
  ASSERT_TRUE(service.Started());
  AutomatedProgram manager("zelto95", host.Root());
  ASSERT_TRUE(WaitFor([&] { return !manager.Request({{"op", "tray"}})["icons"].toArray().isEmpty(); }));
  manager.Request({{"op", "tray"}, {"event", "dblclick"}});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const std::vector<bool> off{false, false};
    const std::vector<bool> on{true, true};
    EXPECT_EQ(SpdifMetering(c.direction), off);

    manager.Request({{"op", "click"}, {"window", "MixControlWnd"}, {"control", c.box}});
    ASSERT_TRUE(WaitFor([&] { return Visible(manager, c.form); }));
    EXPECT_TRUE(WaitFor([&] { return SpdifMetering(c.direction) == on; }));
    // Every meter of both cards shows a peak of the card's signal.
    EXPECT_TRUE(WaitFor([&] {
      const std::vector<int> levels = MeterLevels(manager, c.form);
      return levels.size() == 4 && std::all_of(levels.begin(), levels.end(), [](int level) { return level > 0; });
    }));

    manager.Request({{"op", "close"}, {"window", c.form}});
    EXPECT_TRUE(WaitFor([&] { return SpdifMetering(c.direction) == off; }));
    EXPECT_TRUE(WaitFor([&] { return !Control(manager, "MixControlWnd", c.box)["checked"].toBool(); }));
  }
}

}  // namespace
}  // namespace shell
