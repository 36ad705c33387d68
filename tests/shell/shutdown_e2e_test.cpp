// The host's shutdown (SIGTERM) reaching the real mixer manager: with windows open it saves every
// automatic section and ends; a box or a modal dialog open at that moment does not keep it
// waiting, and a question nobody answered does nothing; a box at start does not either.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "host/win/profile.h"
#include "support/automated_program.h"
#include "support/host_programs.h"
#include "support/temp_host.h"

namespace shell {
namespace {

using zelto::test::AutomatedProgram;
using zelto::test::WaitFor;
using zelto::test::RunProgram;

// The control window's box of each mixer window, with the window's form name.
constexpr std::pair<const char*, const char*> kWindows[] = {{"chkAnalogInputs", "frmAnalogInp"},
                                                            {"chkAnalogMonitors", "frmMon"},
                                                            {"chkAnalogOutputs", "frmWaveLevel"},
                                                            {"chkDigitalInputs", "frmDigInp"},
                                                            {"chkDigitalOutputs", "frmDigOut"}};

class ShutdownTest : public zelto::test::HostTest {
 protected:
  void InstallCards(int cards) {
    ASSERT_EQ(RunProgram("vcard", {"install", "--cards", std::to_string(cards)}), 0);
    service = std::make_unique<zelto::test::RunningCardService>();
    ASSERT_TRUE(service->Started());
  }
  // The manager with its icon up and its control window shown.
  void StartManager() {
    manager = std::make_unique<AutomatedProgram>("zelto95", host.Root());
    ASSERT_TRUE(WaitFor([&] { return !manager->Request({{"op", "tray"}}).value("icons").toArray().isEmpty(); }));
    manager->Request({{"op", "tray"}, {"event", "dblclick"}});
    ASSERT_TRUE(WaitFor([&] { return Window("MixControlWnd").value("visible").toBool(); }));
  }

  QJsonObject Window(const QString& name) {
    for (const QJsonValue& window : manager->Windows()) {
      if (window.toObject().value("name").toString() == name) return window.toObject();
    }
    return {};
  }
  bool OpenWindow(const QString& box, const QString& window) {
    manager->Request({{"op", "click"}, {"window", "MixControlWnd"}, {"control", box}});
    return WaitFor([&] { return Window(window).value("visible").toBool(); });
  }

  // The settings file as the manager left it.
  std::string SettingsValue(const std::string& section, const std::string& key) const {
    char value[256] = {};
    win::GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value, sizeof value, "Zeltomix.ini");
    return value;
  }
  bool SettingsSection(const std::string& section) const {
    char keys[4096] = {};
    return win::GetPrivateProfileStringA(section.c_str(), nullptr, "", keys, sizeof keys, "Zeltomix.ini") > 0;
  }

  std::unique_ptr<zelto::test::RunningCardService> service;
  std::unique_ptr<AutomatedProgram> manager;
};

TEST_F(ShutdownTest, SavesEveryOpenWindowAndEnds) {
  InstallCards(2);
  StartManager();
  for (const auto& [box, window] : kWindows) ASSERT_TRUE(OpenWindow(box, window)) << window;
  manager->Request({{"op", "click"}, {"window", "frmWaveLevel"}, {"control", "chkPeakMeter"}});

  ASSERT_EQ(::kill(manager->Pid(), SIGTERM), 0);
  EXPECT_EQ(manager->WaitForExit(), 0);
  EXPECT_EQ(SettingsValue("Analog Outputs", "chkPeakMeter"), "0");
  for (const char* caption : {"Zelto", "Analog Inputs", "Analog Input Monitors", "Digital Input", "Digital Output"}) {
    EXPECT_TRUE(SettingsSection(caption)) << caption;
  }
  // The control window kept its boxes: every window opens again at the next start.
  EXPECT_EQ(SettingsValue("Zelto", "chkAnalogOutputs"), "1");
}

TEST_F(ShutdownTest, EndsAQuestionInAModalDialogWithoutDoingIt) {
  InstallCards(1);
  {
    std::ofstream file(host.WindowsDir() / "Zeltomix.ini");
    file << "[Analog Outputs Studio]\r\nSlider1=9\r\n";
  }
  StartManager();
  ASSERT_TRUE(OpenWindow("chkAnalogOutputs", "frmWaveLevel"));
  // Load a setting: the named-settings dialog, modal, with "Studio" chosen; erasing it asks.
  manager->Request({{"op", "syscommand"}, {"window", "frmWaveLevel"}, {"id", 2}});
  ASSERT_TRUE(WaitFor([&] { return Window("frmMixSettings").value("modal").toBool(); }));
  manager->Request({{"op", "click"}, {"window", "frmMixSettings"}, {"control", "btnErase"}});
  ASSERT_TRUE(manager->WaitForMessageBox("Löschen bestätigen").has_value());

  ASSERT_EQ(::kill(manager->Pid(), SIGTERM), 0);
  EXPECT_EQ(manager->WaitForExit(), 0);
  EXPECT_EQ(SettingsValue("Analog Outputs Studio", "Slider1"), "9");  // the question answered No
  EXPECT_TRUE(SettingsSection("Analog Outputs"));
}

TEST_F(ShutdownTest, EndsTheProgramWhileAStartupErrorBoxIsOpen) {
  InstallCards(2);
  ASSERT_EQ(RunProgram("vcard", {"set-state", "-21", "-21", "-3", "0", "0"}), 0);
  AutomatedProgram starting("zelto95", host.Root());
  ASSERT_TRUE(starting.WaitForMessageBox("Zelto Initialisierungsfehler").has_value());

  ASSERT_EQ(::kill(starting.Pid(), SIGTERM), 0);
  // The second card's box is never shown: the program ends without waiting for an answer.
  EXPECT_EQ(starting.WaitForExit(), 1);
}

}  // namespace
}  // namespace shell
