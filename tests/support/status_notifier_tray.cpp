/*
 * Keeps one status_notifier_tray child per object, started with the test's environment plus the
 * given bus address and the offscreen Qt platform, with its standard error left as the test's own.
 * Start waits for the child's "ready" line, and Ask writes one command line and parses one answer
 * line as JSON; the public queries are thin wrappers over Ask. problem_ is the shared state: empty
 * means ready, and Ask refuses to talk to a tray that failed to start.
 */
#include "support/status_notifier_tray.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "support/temp_host.h"

namespace zelto::test {
namespace {

// When a bound runs out, the failure becomes problem_ or an error object.
constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kAnswerLimit = std::chrono::seconds(20);

// A missing or non-array value yields an empty list, so an error answer reads as no items or no
// events.
std::vector<std::string> Strings(const QJsonValue& list) {
  std::vector<std::string> out;
  for (const QJsonValue& v : list.toArray()) out.push_back(v.toString().toStdString());
  return out;
}

}  // namespace

StatusNotifierTray::StatusNotifierTray(const std::string& busAddress) : busAddress_(busAddress) { Start(); }

StatusNotifierTray::~StatusNotifierTray() = default;

bool StatusNotifierTray::Start() {
  problem_.clear();
  process_ = std::make_unique<SpawnedProcess>(
      std::vector<std::string>{(BinDir() / "status_notifier_tray").string()},
      EnvironmentWith({"DBUS_SESSION_BUS_ADDRESS=" + busAddress_, "QT_QPA_PLATFORM=offscreen"}), "-");
  if (!process_->Started()) {
    problem_ = "status_notifier_tray cannot be started";
    return false;
  }
  // A nullopt (time ran out or the output ended) also differs from "ready".
  if (process_->ReadLine(kStartLimit) != "ready") {
    problem_ = "status_notifier_tray did not take the watcher's name";
    return false;
  }
  return true;
}

bool StatusNotifierTray::Restart() {
  // The destructor stops and reaps the old child before Start spawns the new one, so the new one
  // can take the watcher's name.
  process_.reset();  // ends it: its names leave the bus
  return Start();
}

QJsonObject StatusNotifierTray::Ask(const std::string& command) {
  if (!Ready() || !process_->WriteLine(command)) return {{"error", "the tray does not run"}};
  const std::optional<std::string> line = process_->ReadLine(kAnswerLimit);
  if (!line) return {{"error", "the tray did not answer " + QString::fromStdString(command)}};
  // An unparsable line gives an empty object, so Send then answers false.
  return QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object();
}

std::vector<std::string> StatusNotifierTray::Items() { return Strings(Ask("items").value("items")); }

QJsonObject StatusNotifierTray::Properties(const std::string& service) { return Ask("props " + service); }

bool StatusNotifierTray::Send(const std::string& service, const std::string& method) {
  return Ask("call " + service + " " + method).value("ok").toBool();
}

std::vector<std::string> StatusNotifierTray::Events() { return Strings(Ask("events").value("events")); }

}  // namespace zelto::test
