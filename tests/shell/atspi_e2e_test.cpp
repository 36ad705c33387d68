// The real mixer manager through AT-SPI, from a separate process as a screen reader reaches it: a
// private session bus with the accessibility bus, the manager on a virtual display with
// accessibility on, and a client (tests/support/atspi_client.py) that walks the control window and
// "Analog Outputs", sets output 1's fader through its Value interface and presses its "M" through
// its action; the card service shows that the card got both.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "support/automated_program.h"
#include "support/host_programs.h"
#include "support/session_bus.h"
#include "support/temp_host.h"
#include "support/virtual_desktop.h"

namespace shell {
namespace {

using zelto::test::AutomatedProgram;
using zelto::test::WaitFor;

constexpr const char* kPython = "/usr/bin/python3";

// A single-quoted word for the shell.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class AtspiTest : public zelto::test::HostTest {
 protected:
  void SetUp() override {
    if (const std::string missing = MissingClient(); !missing.empty()) Skip(missing);
    desktop = std::make_unique<zelto::test::VirtualDesktop>(host.Root(), zelto::test::VirtualDesktop::Tray::Absent);
    if (!desktop->Ready()) Skip("no virtual display: " + desktop->Problem());
    bus = std::make_unique<zelto::test::PrivateSessionBus>(host.Root());
    if (!bus->Ready()) Skip("no session bus: " + bus->Problem());
    ASSERT_EQ(zelto::test::RunProgram("vcard", {"install", "--cards", "2"}), 0);
    service = std::make_unique<zelto::test::RunningCardService>();
    ASSERT_TRUE(service->Started());
    manager = std::make_unique<AutomatedProgram>(
        "zelto95", host.Root(),
        std::vector<std::string>{"DISPLAY=" + desktop->Display(), "QT_QPA_PLATFORM=xcb",
                                 "DBUS_SESSION_BUS_ADDRESS=" + bus->Address(), "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"});
    ASSERT_TRUE(WaitFor([&] { return !manager->Request({{"op", "tray"}}).value("icons").toArray().isEmpty(); }));
    manager->Request({{"op", "tray"}, {"event", "dblclick"}});
    manager->Request({{"op", "click"}, {"window", "MixControlWnd"}, {"control", "chkAnalogOutputs"}});
    ASSERT_TRUE(WaitFor([&] { return Visible("frmWaveLevel") && Visible("MixControlWnd"); }));
  }

  // The skip of a machine where the packages cannot run; on CI, where scripts/deps installs them,
  // a failure.
  void Skip(const std::string& why) {
    if (std::getenv("CI") != nullptr) FAIL() << why;
    std::cerr << "\n*** SKIPPED: " << why << " ***\n\n";
    GTEST_SKIP() << why;
  }
  static std::string MissingClient() {
    const std::string probe = std::string(kPython) +
                              " -c 'import gi; gi.require_version(\"Atspi\", \"2.0\"); from gi.repository import Atspi'"
                              " >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0) {
      return "no AT-SPI client: python3-gi with gir1.2-atspi-2.0 (scripts/deps installs python3-pyatspi)";
    }
    return {};
  }

  bool Visible(const QString& name) {
    for (const QJsonValue& window : manager->Windows()) {
      if (window.toObject().value("name").toString() == name) return window.toObject().value("visible").toBool();
    }
    return false;
  }

  // Runs the client with the arguments (bounded by `timeout`); its standard output, and whether
  // it succeeded.
  bool Client(const std::vector<std::string>& args, std::string* output = nullptr) {
    // This file's path is given relative to the build folder (the one above the programs) or whole.
    const std::filesystem::path source = zelto::test::BinDir().parent_path() / __FILE__;
    const std::filesystem::path script = source.parent_path() / "../support/atspi_client.py";
    std::string command = "DBUS_SESSION_BUS_ADDRESS=" + Quoted(bus->Address()) + " ATSPI_WAIT=20 timeout 60 " +
                          kPython + " " + Quoted(script.string());
    for (const std::string& a : args) command += " " + Quoted(a);
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    const int status = pclose(pipe);
    if (output != nullptr) *output = text;
    return status == 0;
  }

  // The manager on the accessibility bus, by its process.
  std::string App() const { return std::to_string(manager->Pid()); }

  QJsonObject Tree(const std::string& window) {
    std::string text;
    EXPECT_TRUE(Client({"dump", App(), window}, &text)) << window;
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
  }

  // Every object of a tree, depth first.
  static void Flatten(const QJsonObject& node, std::vector<QJsonObject>& out) {
    out.push_back(node);
    for (const QJsonValue& child : node.value("children").toArray()) Flatten(child.toObject(), out);
  }
  static QJsonObject Named(const std::vector<QJsonObject>& nodes, const QString& name) {
    for (const QJsonObject& node : nodes) {
      if (node.value("name").toString().trimmed() == name) return node;
    }
    return {};
  }
  static bool Has(const QJsonObject& node, const char* state) {
    return node.value("states").toArray().contains(QString(state));
  }
  // Every object but a plain container (and a scroll bar) has a role and a name; none is a
  // component's name.
  static void ExpectReadable(const std::vector<QJsonObject>& nodes) {
    for (const QJsonObject& node : nodes) {
      const QString role = node.value("role").toString(), name = node.value("name").toString().trimmed();
      EXPECT_NE(role, "unknown") << name.toStdString();
      if (role != "filler" && role != "scroll bar") {  // a scroll bar is read by its orientation
        EXPECT_FALSE(name.isEmpty()) << "a " << role.toStdString() << " without a name";
      }
      EXPECT_FALSE(name.startsWith("chk") || name.startsWith("btn") || name.startsWith("Slider") ||
                   name.startsWith("scrOut") || name.startsWith("Mute0"))
          << name.toStdString();
    }
  }

  // The first card's output volumes or mutes, as the card service has them.
  std::vector<int> CardList(const char* key) {
    std::string text;
    zelto::test::RunProgram("vcard", {"status", "--json"}, &text);
    std::vector<int> values;
    const QJsonObject status = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    for (const QJsonValue& v : status.value("cards").toArray().at(0).toObject().value(key).toArray()) {
      values.push_back(v.toInt());
    }
    return values;
  }

  // Declared in this order so that the manager ends before the bus, the service and the display.
  std::unique_ptr<zelto::test::VirtualDesktop> desktop;
  std::unique_ptr<zelto::test::PrivateSessionBus> bus;
  std::unique_ptr<zelto::test::RunningCardService> service;
  std::unique_ptr<AutomatedProgram> manager;
};

TEST_F(AtspiTest, TheControlWindowReadsItsBoxes) {
  const QJsonObject tree = Tree("Zelto");
  EXPECT_EQ(tree.value("role").toString(), "frame");
  std::vector<QJsonObject> nodes;
  Flatten(tree, nodes);
  ExpectReadable(nodes);
  for (const char* box : {"Analog Inputs", "Analog Input Monitors", "Analog Outputs", "Digital Input",
                          "Digital Output", "Immer im Vordergrund", "Einstellungen"}) {
    const QJsonObject node = Named(nodes, box);
    EXPECT_EQ(node.value("role").toString(), "check box") << box;
  }
  EXPECT_TRUE(Has(Named(nodes, "Analog Outputs"), "checked"));
  EXPECT_FALSE(Has(Named(nodes, "Analog Inputs"), "checked"));
}

TEST_F(AtspiTest, AnalogOutputsAreReadSetAndPressedThroughAtspi) {
  const QJsonObject tree = Tree("Analog Outputs");
  EXPECT_EQ(tree.value("role").toString(), "frame");
  std::vector<QJsonObject> nodes;
  Flatten(tree, nodes);
  ExpectReadable(nodes);
  const QJsonObject fader = Named(nodes, "Output 1 level");
  EXPECT_EQ(fader.value("role").toString(), "slider");
  EXPECT_EQ(fader.value("value").toObject().value("minimum").toDouble(), 0);
  EXPECT_EQ(fader.value("value").toObject().value("maximum").toDouble(), 511);
  EXPECT_EQ(Named(nodes, "Output 16 level").value("role").toString(), "slider");  // the second card
  const QJsonObject meter = Named(nodes, "Output 1 peak level");
  EXPECT_EQ(meter.value("role").toString(), "progress bar");
  EXPECT_TRUE(meter.value("children").toArray().isEmpty());  // its lamps are not objects
  const QJsonObject mute = Named(nodes, "Output 1 mute");
  EXPECT_EQ(mute.value("role").toString(), "push button");  // Qt has no toggle-button role of its own
  EXPECT_FALSE(Has(mute, "checked"));
  EXPECT_TRUE(mute.value("actions").toArray().contains(QString("Press")));
  EXPECT_EQ(Named(nodes, "Link outputs 1 and 2").value("role").toString(), "check box");
  EXPECT_TRUE(Has(Named(nodes, "Link outputs 1 and 2"), "checked"));
  EXPECT_EQ(Named(nodes, "Peak Meter").value("role").toString(), "check box");
  // Labels have no window of their own; they are read all the same.
  EXPECT_EQ(Named(nodes, "dB").value("role").toString(), "label");

  // The position of the "-10" mark; the pair is linked, so output 2 follows.
  ASSERT_TRUE(Client({"set-value", App(), "Analog Outputs", "Output 1 level", "309"}));
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<int> volumes = CardList("outputVolume");
    return volumes.size() >= 2 && volumes[0] == 60283 && volumes[1] == 60283;
  })) << "the card's output volumes did not become 60283";
  const QJsonObject after = Named([&] {
    std::vector<QJsonObject> again;
    Flatten(Tree("Analog Outputs"), again);
    return again;
  }(), "Output 1 level");
  EXPECT_EQ(after.value("value").toObject().value("current").toDouble(), 309);
  EXPECT_EQ(after.value("description").toString(), QString::fromUtf8("\u221210 dB"));

  ASSERT_TRUE(Client({"action", App(), "Analog Outputs", "Output 1 mute", "Press"}));
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<int> mutes = CardList("outputMute");
    return mutes.size() >= 2 && mutes[0] == 0xFFFF && mutes[1] == 0;
  })) << "the card's output 1 was not muted";
  std::vector<QJsonObject> pressed;
  const QJsonObject last = Tree("Analog Outputs");
  Flatten(last, pressed);
  EXPECT_TRUE(Has(Named(pressed, "Output 1 mute"), "checked"));
  EXPECT_TRUE(Has(Named(pressed, "Output 1 mute"), "pressed"));
  // ZELTO_ATSPI_TREE names a file for the window's tree as the client saw it last (to read).
  if (const char* file = std::getenv("ZELTO_ATSPI_TREE")) {
    if (FILE* out = std::fopen(file, "w")) {
      const QByteArray json = QJsonDocument(last).toJson();
      std::fwrite(json.data(), 1, static_cast<size_t>(json.size()), out);
      std::fclose(out);
    }
  }
}

}  // namespace
}  // namespace shell
