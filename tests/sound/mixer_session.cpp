/*
 * Brings up card 1 for the sound tests and drives the mixer manager. CardSoundTest installs one
 * card, starts the service and waits for the ports of four nodes; MixerSoundTest adds the manager,
 * waits for its tray icon and double-clicks it to open the control window. The helpers send click,
 * set and controls requests over the manager's automation channel, and ScalePosition turns a scale
 * label's place on screen into a fader position. Teardown runs in reverse order.
 */
#include "mixer_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "support/temp_host.h"

namespace sound {

using zelto::test::AutomatedProgram;
using zelto::test::WaitFor;

namespace {

// Returns the first control with that name, or an empty object, so a missing control reads as
// zeros and empty strings further on.
QJsonObject Named(const QJsonArray& controls, const QString& name) {
  for (const QJsonValue& v : controls) {
    if (v.toObject().value("name").toString() == name) return v.toObject();
  }
  return {};
}

}  // namespace

void CardSoundTest::SetUp() {
  PipeWireTest::SetUp();
  // A skipped or failed session leaves nothing to build on, so setup stops here.
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_EQ(zelto::test::RunProgram("vcard", {"install", "--cards", "1"}), 0);
  service = std::make_unique<zelto::test::RunningCardService>();
  ASSERT_TRUE(service->Started());
  ASSERT_TRUE(CardNodesReady());
}

void CardSoundTest::TearDown() {
  // Clients before the server: the card service, then the session.
  service.reset();
  PipeWireTest::TearDown();
}

::testing::AssertionResult CardSoundTest::CardNodesReady(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // All four waits share one deadline: left() is the time remaining, never negative, so a slow
  // first node shortens the later waits.
  auto left = [&] {
    return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        deadline - std::chrono::steady_clock::now()));
  };
  const struct {
    const std::string& node;
    bool inputs;
    int ports;
  } nodes[] = {{kOutputs, false, kOutputJacks}, {kInputs, true, kInputJacks}, {kPlay12, true, 2}, {kRec12, false, 2}};
  for (const auto& n : nodes) {
    if (!session->WaitForPorts(n.node, n.inputs, n.ports, left())) {
      return ::testing::AssertionFailure() << n.node << " has not its ports\n" << ServiceStatus() << session->LogTail();
    }
  }
  return ::testing::AssertionSuccess();
}

void MixerSoundTest::SetUp() {
  CardSoundTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  manager = std::make_unique<AutomatedProgram>("zelto95", host.Root());
  // Once a tray icon shows, the manager is up, and the double-click opens its control window.
  ASSERT_TRUE(WaitFor([&] { return !manager->Request({{"op", "tray"}}).value("icons").toArray().isEmpty(); }));
  manager->Request({{"op", "tray"}, {"event", "dblclick"}});
}

void MixerSoundTest::TearDown() {
  // Clients before the server: the mixer manager, then the card service, then the session.
  manager.reset();
  CardSoundTest::TearDown();
}

void MixerSoundTest::OpenWindow(const char* box, const char* window) {
  Click("MixControlWnd", box);
  ASSERT_TRUE(WaitFor([&] {
    for (const QJsonValue& w : manager->Windows()) {
      if (w.toObject().value("name").toString() == window && w.toObject().value("visible").toBool()) return true;
    }
    return false;
  })) << window;
}

void MixerSoundTest::Click(const char* window, const QString& control) {
  manager->Request({{"op", "click"}, {"window", window}, {"control", control}});
}

void MixerSoundTest::SetPosition(const char* window, const QString& fader, int position) {
  manager->Request({{"op", "set"}, {"window", window}, {"control", fader}, {"property", "position"},
                    {"value", position}});
}

QJsonObject MixerSoundTest::Control(const char* window, const QString& name) {
  return Named(manager->Request({{"op", "controls"}, {"window", window}}).value("controls").toArray(), name);
}

int MixerSoundTest::ScalePosition(const char* window, const QString& faderName, const QString& text) {
  const QJsonArray controls = manager->Request({{"op", "controls"}, {"window", window}}).value("controls").toArray();
  const QJsonObject fader = Named(controls, faderName);
  const QJsonObject column = Named(controls, fader.value("parent").toString());
  const QJsonObject c = column.value("bounds").toObject();
  const QJsonObject f = fader.value("bounds").toObject();
  // The scale stands right of the fader's column, in the column's parent; "dB" names its unit.
  const int scaleLeft = c.value("left").toInt() + c.value("width").toInt();
  std::optional<double> centre;
  for (const QJsonValue& v : controls) {
    const QJsonObject label = v.toObject();
    const QJsonObject bounds = label.value("bounds").toObject();
    const int left = bounds.value("left").toInt();
    // The label must be a TLabel under the column's parent, with its left edge 0 to 10 pixels
    // right of the column and exactly that caption; if several match, the last one wins.
    if (label.value("class").toString() == "TLabel" && label.value("parent") == column.value("parent") &&
        left >= scaleLeft && left <= scaleLeft + 10 && label.value("caption").toString() == text) {
      centre = bounds.value("top").toInt() + bounds.value("height").toInt() / 2.0;
    }
  }
  if (!centre) {
    ADD_FAILURE() << "no scale label \"" << text.toStdString() << "\" beside " << faderName.toStdString() << " in "
                  << window;
    return 0;
  }
  // A label marks the position whose knob centre stands level with the label's centre. The knob
  // is 12 pixels tall: its centre travels from 6 pixels above the track's bottom (Min) to 6 below
  // its top (Max).
  const int min = fader.value("min").toInt();
  const int max = fader.value("max").toInt();
  // Example: column top 20, fader top 10, height 112 give atMin 136 and travel 100; with min 0,
  // max 100 and a label centred at 86, the position is 100 * (136 - 86) / 100 = 50.
  const double atMin = c.value("top").toInt() + f.value("top").toInt() + f.value("height").toInt() - 6.0;
  const double travel = f.value("height").toInt() - 12.0;
  // Rounding and clamping keep the result inside the fader's range, so a label beyond the track's
  // ends gives Min or Max.
  return std::clamp(static_cast<int>(std::lround(min + (max - min) * (atMin - *centre) / travel)), min, max);
}

std::string CardSoundTest::ServiceStatus() {
  std::string text;
  zelto::test::RunProgram("vcard", {"status"}, &text);
  return "vcard status:\n" + text;
}

}  // namespace sound
