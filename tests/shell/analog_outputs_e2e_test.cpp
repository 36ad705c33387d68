// "Analog Outputs" in the real mixer manager on a demo host with two cards: opened from the
// control window, its faders and mute buttons reach the card service, its close button clears the
// box, it reopens with the control window, and a named setting puts saved levels back on the card.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "support/automated_program.h"
#include "support/host_programs.h"
#include "support/temp_host.h"

namespace shell {
namespace {

using zelto::test::AutomatedProgram;
using zelto::test::WaitFor;

class AnalogOutputsTest : public zelto::test::HostTest {
 protected:
  // Order matters: the cards are installed before the card service starts, and the service is up
  // before the manager starts. The tray double click that shows the control window is sent only
  // after the manager reports an icon.
  void SetUp() override {
    ASSERT_EQ(zelto::test::RunProgram("vcard", {"install", "--cards", "2"}), 0);
    service = std::make_unique<zelto::test::RunningCardService>();
    ASSERT_TRUE(service->Started());
    manager = std::make_unique<AutomatedProgram>("zelto95", host.Root());
    ASSERT_TRUE(WaitFor([&] { return !manager->Request({{"op", "tray"}}).value("icons").toArray().isEmpty(); }));
    manager->Request({{"op", "tray"}, {"event", "dblclick"}});
  }


  // Returns the first of the manager's windows with this name, or an empty object if none has it;
  // the close tests rely on that empty object to see a window gone.
  QJsonObject Window(const QString& name) {
    for (const QJsonValue& window : manager->Windows()) {
      if (window.toObject().value("name").toString() == name) return window.toObject();
    }
    return {};
  }
  // Asks the manager for the window's controls on every call, so the values are always current;
  // returns an empty object when no control has the name.
  QJsonObject Control(const QString& window, const QString& name) {
    const QJsonArray controls = manager->Request({{"op", "controls"}, {"window", window}}).value("controls").toArray();
    for (const QJsonValue& control : controls) {
      if (control.toObject().value("name").toString() == name) return control.toObject();
    }
    return {};
  }
  // False both when the window is absent (an empty object reads as false) and when it exists but
  // is hidden.
  bool OutputsOpen() { return Window("frmWaveLevel").value("visible").toBool(); }

  // The first card's output volumes or mutes, as the card service has them.
  std::vector<int> CardList(const char* key) {
    // Reads the whole output of vcard status in 4096-byte chunks through a shell pipe. If popen
    // fails, the text stays empty, the parse gives an empty object and the result is an empty
    // vector, so a later .at() in a test throws and the test fails.
    const std::string command = (zelto::test::BinDir() / "vcard").string() + " status --json";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
      pclose(pipe);
    }
    const QJsonObject status = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    std::vector<int> values;
    // Only card 0 is read; the second card's outputs never appear in this list.
    for (const QJsonValue& v : status.value("cards").toArray().at(0).toObject().value(key).toArray()) {
      values.push_back(v.toInt());
    }
    return values;
  }

  // A named setting through the window's system menu and the named-settings dialog.
  void NamedSetting(int command, const QString& name) {
    // The command id goes to the system menu as given: the tests use 1 after setting the level to
    // keep and 2 to bring it back.
    manager->Request({{"op", "syscommand"}, {"window", "frmWaveLevel"}, {"id", command}});
    // An ASSERT in a void helper returns only from the helper, so the calling test goes on after
    // this fails.
    ASSERT_TRUE(WaitFor([&] { return Window("frmMixSettings").value("modal").toBool(); }));
    manager->Request({{"op", "set"}, {"window", "frmMixSettings"}, {"control", "edName"}, {"property", "text"},
                      {"value", name}});
    manager->Request({{"op", "click"}, {"window", "frmMixSettings"}, {"control", "btnOk"}});
  }

  // Sets the fader's position property directly; the first test reads the card right after,
  // without waiting.
  void SetFader(const QString& name, int position) {
    manager->Request({{"op", "set"}, {"window", "frmWaveLevel"}, {"control", name}, {"property", "position"},
                      {"value", position}});
  }

  std::unique_ptr<zelto::test::RunningCardService> service;
  std::unique_ptr<AutomatedProgram> manager;
};

TEST_F(AnalogOutputsTest, OpensFromTheControlWindowAndReachesTheCard) {
  manager->Request({{"op", "click"}, {"window", "MixControlWnd"}, {"control", "chkAnalogOutputs"}});
  ASSERT_TRUE(WaitFor([&] { return OutputsOpen(); }));
  EXPECT_EQ(Window("frmWaveLevel").value("caption").toString(), "Analog Outputs");
  EXPECT_FALSE(Control("frmWaveLevel", "Slider16").isEmpty());  // the second card's faders

  // Position 100 on output 2's fader must reach the card as 48498 on both entries 0 and 1.
  SetFader("scrOut2", 100);  // linked: both outputs of the pair follow
  EXPECT_EQ(CardList("outputVolume").at(0), 48498);
  EXPECT_EQ(CardList("outputVolume").at(1), 48498);
  // Muting output 1 sets only its own entry to 0xFFFF, and entry 1 stays 0: mutes stay per output
  // while volumes are linked.
  manager->Request({{"op", "click"}, {"window", "frmWaveLevel"}, {"control", "btnMuteOut1"}});
  EXPECT_EQ(CardList("outputMute").at(0), 0xFFFF);
  EXPECT_EQ(CardList("outputMute").at(1), 0);

  // Closing removes the window from the manager's list altogether and unchecks the control
  // window's box.
  manager->Request({{"op", "close"}, {"window", "frmWaveLevel"}});
  ASSERT_TRUE(WaitFor([&] { return Window("frmWaveLevel").isEmpty(); }));
  EXPECT_FALSE(Control("MixControlWnd", "chkAnalogOutputs").value("checked").toBool());
}

// Closing the control window also closes the outputs window, but its box stays checked, so the
// tray double click brings both back, with the fader at the position set before.
TEST_F(AnalogOutputsTest, ReopensWithTheControlWindowAndReadsTheCard) {
  manager->Request({{"op", "click"}, {"window", "MixControlWnd"}, {"control", "chkAnalogOutputs"}});
  ASSERT_TRUE(WaitFor([&] { return OutputsOpen(); }));
  SetFader("Slider3", 255);
  manager->Request({{"op", "close"}, {"window", "MixControlWnd"}});
  ASSERT_TRUE(WaitFor([&] { return Window("frmWaveLevel").isEmpty(); }));
  manager->Request({{"op", "tray"}, {"event", "dblclick"}});
  ASSERT_TRUE(WaitFor([&] { return OutputsOpen(); }));
  EXPECT_TRUE(Control("MixControlWnd", "chkAnalogOutputs").value("checked").toBool());
  EXPECT_EQ(Control("frmWaveLevel", "Slider3").value("position").toInt(), 255);
}

TEST_F(AnalogOutputsTest, ANamedSettingPutsTheSavedLevelsBackOnTheCard) {
  manager->Request({{"op", "click"}, {"window", "MixControlWnd"}, {"control", "chkAnalogOutputs"}});
  ASSERT_TRUE(WaitFor([&] { return OutputsOpen(); }));
  // Slider5 drives card entries 6 and 7: 9 is the level saved under the name, and 500 is the level
  // that the load has to undo.
  SetFader("Slider5", 9);
  NamedSetting(1, "Studio");
  SetFader("Slider5", 500);
  // This asserts that the change reached the card before loading, so that reading 24197 afterwards
  // shows the load itself put the saved level back.
  ASSERT_EQ(CardList("outputVolume").at(6), 65327);
  NamedSetting(2, "Studio");
  // Loading is awaited because the card may take a moment to change; entry 7 gets the same value
  // as entry 6.
  ASSERT_TRUE(WaitFor([&] { return CardList("outputVolume").at(6) == 24197; }));
  EXPECT_EQ(CardList("outputVolume").at(7), 24197);
}

}  // namespace
}  // namespace shell
