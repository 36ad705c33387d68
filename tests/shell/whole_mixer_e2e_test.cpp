// The whole mixer manager on a two-card demo host with the card service, driven through its
// automation channel: all settings saved and loaded under one name from the control window (which
// windows are open, the configuration dialog, and what the card holds), a closed window's named
// state applied without opening it, erasing a name there, the always-on-top state while the
// program is inactive, and the card's removal with every window open or with the all-settings
// dialog up.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/win/heap16.h"
#include "host/win/profile.h"
#include "support/automated_program.h"
#include "support/host_programs.h"
#include "support/temp_host.h"

namespace shell {
namespace {

using zelto::test::AutomatedProgram;
using zelto::test::WaitFor;
using zelto::test::RunProgram;

constexpr int kSaveAll = 1;  // the control window's system menu: save all settings as ...
constexpr int kLoadAll = 2;  // ... and load them

// The control window's box of each window, with the window's form name and caption.
struct TWindowBox {
  const char* box;
  const char* form;
  const char* caption;
};
constexpr TWindowBox kWindows[] = {
    {"chkAnalogInputs", "frmAnalogInp", "Analog Inputs"},
    {"chkAnalogMonitors", "frmMon", "Analog Input Monitors"},
    {"chkAnalogOutputs", "frmWaveLevel", "Analog Outputs"},
    {"chkDigitalInputs", "frmDigInp", "Digital Input"},
    {"chkDigitalOutputs", "frmDigOut", "Digital Output"},
};

// What the card holds of what the windows set, for both cards.
constexpr const char* kCardValues[] = {"inputGain", "pairState", "monitorLevel", "punch", "outputVolume",
                                       "outputMute"};


class WholeMixerEndToEnd : public zelto::test::HostTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunProgram("vcard", {"install", "--cards", "2"}), 0);
    service = std::make_unique<zelto::test::RunningCardService>();
    ASSERT_TRUE(service->Started());
    manager = std::make_unique<AutomatedProgram>("zelto95", host.Root());
    ASSERT_TRUE(WaitFor([&] { return !manager->Request({{"op", "tray"}}).value("icons").toArray().isEmpty(); }));
    manager->Request({{"op", "tray"}, {"event", "dblclick"}});
  }
  void TearDown() override {
    manager.reset();
    service.reset();
  }

  // ---- the program's windows and controls ----

  QJsonObject Window(const QString& name) {
    for (const QJsonValue& window : manager->Windows()) {
      if (window.toObject().value("name").toString() == name) return window.toObject();
    }
    return {};
  }
  bool Shown(const QString& name) { return Window(name).value("visible").toBool(); }
  QJsonArray Controls(const QString& window) {
    return manager->Request({{"op", "controls"}, {"window", window}}).value("controls").toArray();
  }
  QJsonObject Control(const QString& window, const QString& name) {
    for (const QJsonValue& control : Controls(window)) {
      if (control.toObject().value("name").toString() == name) return control.toObject();
    }
    return {};
  }
  // The name of the monitor window's button with that caption in a pair of the first card.
  QString MonitorButton(const char* caption, int pair) {
    for (const QJsonValue& v : Controls("frmMon")) {
      const QJsonObject c = v.toObject();
      if (c.value("caption").toString() == caption && c.value("groupIndex").toInt() == pair) {
        return c.value("name").toString();
      }
    }
    ADD_FAILURE() << "no button " << caption << " in pair " << pair;
    return {};
  }
  void Click(const QString& window, const QString& control) {
    manager->Request({{"op", "click"}, {"window", window}, {"control", control}});
  }
  void SetFader(const QString& window, const QString& fader, int position) {
    manager->Request({{"op", "set"}, {"window", window}, {"control", fader}, {"property", "position"},
                      {"value", position}});
  }
  bool Checked(const QString& box) { return Control("MixControlWnd", box).value("checked").toBool(); }
  // Checks or clears a box of the control window as a user does, by clicking it when it differs.
  void SetBox(const QString& box, bool checked) {
    if (Checked(box) != checked) Click("MixControlWnd", box);
  }
  void OpenAll() {
    for (const TWindowBox& w : kWindows) SetBox(w.box, true);
    SetBox("chkSettings", true);
    for (const TWindowBox& w : kWindows) ASSERT_TRUE(Shown(w.form)) << w.form;
    ASSERT_TRUE(Shown("dlgConfig"));
  }

  // Chooses "save all" or "load all" from the control window's system menu and types the name
  // into the named-settings dialog; the dialog goes when the command is done.
  void AllSettings(int command, const QString& name) {
    manager->Request({{"op", "syscommand"}, {"window", "MixControlWnd"}, {"id", command}});
    ASSERT_TRUE(WaitFor([&] { return Window("frmMixSettings").value("modal").toBool(); }));
    EXPECT_EQ(Window("frmMixSettings").value("caption").toString(), "ZELTO Mixer Setup");
    manager->Request({{"op", "set"}, {"window", "frmMixSettings"}, {"control", "edName"}, {"property", "text"},
                      {"value", name}});
    Click("frmMixSettings", "btnOk");
    ASSERT_TRUE(WaitFor([&] { return Window("frmMixSettings").isEmpty(); }));
  }

  // ---- the card ----

  static QJsonObject CardStatus() {
    std::string json;
    if (RunProgram("vcard", {"status", "--json"}, &json) != 0) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
  }
  // The values the windows set, of both cards.
  static QJsonArray CardValues() {
    QJsonArray values;
    const QJsonArray cards = CardStatus().value("cards").toArray();
    for (int c = 0; c < 2; ++c) {
      QJsonObject card;
      for (const char* key : kCardValues) card[key] = cards.at(c).toObject().value(key);
      values.append(card);
    }
    return values;
  }

  // ---- the settings file ----

  static std::vector<std::string> Sections() { return win::TIniFile("Zeltomix.ini").ReadSections(); }
  static bool HasSection(const std::string& section) { return win::TIniFile("Zeltomix.ini").SectionExists(section); }
  static std::string Key(const std::string& section, const std::string& key) {
    return win::TIniFile("Zeltomix.ini").ReadString(section, key, "(none)");
  }

  std::unique_ptr<zelto::test::RunningCardService> service;
  std::unique_ptr<AutomatedProgram> manager;
};

TEST_F(WholeMixerEndToEnd, LoadingAllSettingsBringsBackTheWindowsTheDialogAndWhatTheCardHeld) {
  // The outputs are set and closed again: their levels and mutes are saved from the card.
  SetBox("chkAnalogOutputs", true);
  SetFader("frmWaveLevel", "Slider5", 9);
  Click("frmWaveLevel", "btnMuteOut1");
  manager->Request({{"op", "close"}, {"window", "frmWaveLevel"}});
  ASSERT_TRUE(WaitFor([&] { return Window("frmWaveLevel").isEmpty(); }));

  // Three windows and the configuration dialog open, with a gain, a source, a monitor level and
  // a monitor mode set.
  SetBox("chkAnalogInputs", true);
  SetBox("chkAnalogMonitors", true);
  SetBox("chkDigitalInputs", true);
  SetBox("chkSettings", true);
  ASSERT_TRUE(Shown("dlgConfig"));
  SetFader("frmAnalogInp", "Slider9", 120);
  Click("frmAnalogInp", "Route0002000A");
  SetFader("frmMon", "Slider3", 40);
  Click("frmMon", MonitorButton("OnRec", 1));
  const QJsonArray saved = CardValues();

  AllSettings(kSaveAll, "Studio");
  const std::pair<const char*, const char*> controlSection[] = {
      {"chkAnalogInputs", "1"},   {"chkAnalogMonitors", "1"}, {"chkAnalogOutputs", "0"}, {"chkDigitalInputs", "1"},
      {"chkDigitalOutputs", "0"}, {"chkSettings", "1"},       {"chkStayOnTop", "0"},     {"Panel1", "1"}};
  for (const auto& [key, value] : controlSection) EXPECT_EQ(Key("Zelto Studio", key), value) << key;
  EXPECT_EQ(Key("Zelto Studio", "Left"), "(none)");  // no geometry for the control window
  EXPECT_EQ(Key("Analog Inputs Studio", "Slider9"), "120");
  EXPECT_EQ(Key("Analog Inputs Studio", "Route0002000A"), "1");
  EXPECT_EQ(Key("Analog Input Monitors Studio", "Slider3"), "40");
  EXPECT_EQ(Key("Analog Outputs Studio", "Slider5"), "9");
  EXPECT_EQ(Key("Analog Outputs Studio", "btnMuteOut1"), "1");
  for (const TWindowBox& w : kWindows) EXPECT_NE(Key(std::string(w.caption) + " Studio", "Top"), "(none)") << w.caption;

  // Everything changed on the card; the monitors and the dialog closed, the digital output open.
  SetFader("frmAnalogInp", "Slider9", 200);
  Click("frmAnalogInp", "Route0001000B");
  SetFader("frmMon", "Slider3", 90);
  Click("frmMon", MonitorButton("On", 1));
  manager->Request({{"op", "close"}, {"window", "frmMon"}});
  manager->Request({{"op", "close"}, {"window", "dlgConfig"}});
  SetBox("chkAnalogOutputs", true);
  SetFader("frmWaveLevel", "Slider5", 500);
  Click("frmWaveLevel", "btnMuteOut1");
  SetBox("chkAnalogOutputs", false);
  SetBox("chkDigitalOutputs", true);
  ASSERT_TRUE(WaitFor([&] { return Window("frmMon").isEmpty() && Window("dlgConfig").isEmpty(); }));
  ASSERT_NE(CardValues(), saved);

  AllSettings(kLoadAll, "Studio");
  EXPECT_EQ(CardValues(), saved);
  for (const char* open : {"frmAnalogInp", "frmMon", "frmDigInp", "dlgConfig"}) EXPECT_TRUE(Shown(open)) << open;
  for (const char* closed : {"frmWaveLevel", "frmDigOut"}) EXPECT_TRUE(Window(closed).isEmpty()) << closed;
  for (const char* box : {"chkAnalogInputs", "chkAnalogMonitors", "chkDigitalInputs", "chkSettings"}) {
    EXPECT_TRUE(Checked(box)) << box;
  }
  for (const char* box : {"chkAnalogOutputs", "chkDigitalOutputs"}) EXPECT_FALSE(Checked(box)) << box;
  EXPECT_EQ(Control("frmMon", "Slider3").value("position").toInt(), 40);
  EXPECT_TRUE(Control("frmMon", MonitorButton("OnRec", 1)).value("down").toBool());
}

TEST_F(WholeMixerEndToEnd, AClosedDigitalOutputStaysClosedButKeepsItsNamedState) {
  // Saved with the window closed and its peak meter off; afterwards the meter is switched on.
  SetBox("chkDigitalOutputs", true);
  Click("frmDigOut", "chkPeakMeter");
  SetBox("chkDigitalOutputs", false);
  AllSettings(kSaveAll, "Studio");
  EXPECT_EQ(Key("Digital Output Studio", "chkPeakMeter"), "0");
  SetBox("chkDigitalOutputs", true);
  Click("frmDigOut", "chkPeakMeter");
  SetBox("chkDigitalOutputs", false);
  ASSERT_EQ(Key("Digital Output", "chkPeakMeter"), "1");

  AllSettings(kLoadAll, "Studio");
  EXPECT_TRUE(Window("frmDigOut").isEmpty());
  EXPECT_FALSE(Checked("chkDigitalOutputs"));
  SetBox("chkDigitalOutputs", true);
  EXPECT_FALSE(Control("frmDigOut", "chkPeakMeter").value("checked").toBool());
}

TEST_F(WholeMixerEndToEnd, ErasingANameFromTheControlWindowRemovesItsSixSectionsAndNothingElse) {
  SetBox("chkAnalogOutputs", true);
  SetBox("chkAnalogOutputs", false);  // the window's automatic section
  AllSettings(kSaveAll, "Live");
  AllSettings(kSaveAll, "Studio");
  const std::vector<std::string> before = Sections();

  manager->Request({{"op", "syscommand"}, {"window", "MixControlWnd"}, {"id", kLoadAll}});
  ASSERT_TRUE(WaitFor([&] { return Window("frmMixSettings").value("modal").toBool(); }));
  EXPECT_EQ(Control("frmMixSettings", "lstNames").value("items").toArray(), (QJsonArray{"Live", "Studio"}));
  manager->Request({{"op", "set"}, {"window", "frmMixSettings"}, {"control", "lstNames"}, {"property", "itemIndex"},
                    {"value", 1}});
  Click("frmMixSettings", "btnErase");
  const auto question = manager->WaitForMessageBox("Löschen bestätigen");
  ASSERT_TRUE(question.has_value());
  EXPECT_EQ(question->value("text").toString(),
            "Möchten Sie die unter \"Studio\" gespeicherten Einstellungen löschen?");
  manager->Answer("Yes");
  EXPECT_EQ(Control("frmMixSettings", "lstNames").value("items").toArray(), QJsonArray{"Live"});
  Click("frmMixSettings", "btnCancel");
  ASSERT_TRUE(WaitFor([&] { return Window("frmMixSettings").isEmpty(); }));

  std::vector<std::string> expected;
  for (const std::string& section : before) {
    if (section.size() < 7 || section.compare(section.size() - 7, 7, " Studio") != 0) expected.push_back(section);
  }
  EXPECT_EQ(before.size(), expected.size() + 6);
  EXPECT_EQ(Sections(), expected);
}

TEST_F(WholeMixerEndToEnd, WithStayOnTopCheckedEveryOpenWindowStaysOnTopWhileTheProgramIsInactive) {
  auto topmost = [&](const char* form) { return Window(form).value("topmost").toBool(); };
  // Checked first: the windows opened afterwards come on top when the program loses the focus.
  SetBox("chkStayOnTop", true);
  ASSERT_NO_FATAL_FAILURE(OpenAll());
  manager->Request({{"op", "activate"}, {"active", false}});
  EXPECT_TRUE(topmost("MixControlWnd"));
  for (const TWindowBox& w : kWindows) EXPECT_TRUE(topmost(w.form)) << w.form;
  EXPECT_TRUE(topmost("dlgConfig"));

  SetBox("chkStayOnTop", false);
  manager->Request({{"op", "activate"}, {"active", false}});
  EXPECT_FALSE(topmost("MixControlWnd"));
  for (const TWindowBox& w : kWindows) EXPECT_FALSE(topmost(w.form)) << w.form;
  EXPECT_FALSE(topmost("dlgConfig"));
}

TEST_F(WholeMixerEndToEnd, UnpluggingACardWithEveryWindowOpenSavesEveryWindowReleasesTheCardAndEnds) {
  ASSERT_NO_FATAL_FAILURE(OpenAll());
  Click("frmDigInp", "chkPeakMeter");  // a change that only the closing save can have written
  ASSERT_FALSE(HasSection("Zelto"));

  EXPECT_EQ(RunProgram("vcard", {"unplug", "1"}), 0);
  EXPECT_EQ(manager->WaitForExit(), 0);

  for (const TWindowBox& w : kWindows) {
    EXPECT_EQ(Key("Zelto", w.box), "1") << w.box;
    for (const char* geometry : {"Top", "Left", "Width", "Height"}) {
      EXPECT_NE(Key(w.caption, geometry), "(none)") << w.caption << " " << geometry;
    }
  }
  EXPECT_EQ(Key("Digital Input", "chkPeakMeter"), "0");

  // The removal is marked for the driver; every control handle is closed again, and the program
  // left no shared block behind (the blocks of ended processes are what a reclaim frees).
  const QJsonObject status = CardStatus();
  EXPECT_EQ(status.value("config").toArray().at(0).toObject().value("RemovalFlag").toInt(), -1);
  const QJsonObject received = status.value("received").toObject();
  EXPECT_GT(received.value("open").toInt(), 0);
  EXPECT_EQ(received.value("close").toInt(), received.value("open").toInt());
  EXPECT_EQ(win::host::Heap16ReclaimDead(), 0);
}

TEST_F(WholeMixerEndToEnd, UnpluggingACardWhileTheAllSettingsDialogIsUpEndsTheProgramAsWell) {
  SetBox("chkAnalogOutputs", true);
  SetBox("chkDigitalInputs", true);
  manager->Request({{"op", "syscommand"}, {"window", "MixControlWnd"}, {"id", kLoadAll}});
  ASSERT_TRUE(WaitFor([&] { return Window("frmMixSettings").value("modal").toBool(); }));

  EXPECT_EQ(RunProgram("vcard", {"unplug", "1"}), 0);
  EXPECT_EQ(manager->WaitForExit(), 0);
  for (const char* box : {"chkAnalogOutputs", "chkDigitalInputs"}) EXPECT_EQ(Key("Zelto", box), "1") << box;
  EXPECT_TRUE(HasSection("Analog Outputs"));
  EXPECT_TRUE(HasSection("Digital Input"));
  const QJsonObject received = CardStatus().value("received").toObject();
  EXPECT_EQ(received.value("close").toInt(), received.value("open").toInt());
  EXPECT_EQ(win::host::Heap16ReclaimDead(), 0);
}

}  // namespace
}  // namespace shell
