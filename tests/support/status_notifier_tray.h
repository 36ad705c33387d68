#pragma once
// A StatusNotifierItem tray on a test's private session bus: the program status_notifier_tray
// (the watcher, with itself registered as the tray that shows the items), driven as a desktop's
// tray would use an item: list the items, read their properties, send the user's gestures, hear
// their changes. Every answer is awaited with a bound. When it cannot start, Ready() is false and
// Problem() says why.
#include <QJsonObject>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/spawned_process.h"

namespace zelto::test {

class StatusNotifierTray {
 public:
  // Starts the tray on the bus at `busAddress` (DBUS_SESSION_BUS_ADDRESS) and waits, bounded,
  // until it owns the watcher's name.
  explicit StatusNotifierTray(const std::string& busAddress);
  ~StatusNotifierTray();

  bool Ready() const { return problem_.empty(); }
  const std::string& Problem() const { return problem_; }

  // The bus names of the registered items.
  std::vector<std::string> Items();
  // An item's properties, as status_notifier_tray_main.cpp lists them.
  QJsonObject Properties(const std::string& service);
  // A gesture: "Activate", "SecondaryActivate", "ContextMenu" or "Scroll"; true when the item
  // took the call.
  bool Send(const std::string& service, const std::string& method);
  // What the tray heard since the last ask ("registered S", "NewToolTip S", ...).
  std::vector<std::string> Events();

  // The desktop's panel restarts: the watcher goes and a new one, which knows no items, comes.
  bool Restart();

 private:
  bool Start();
  QJsonObject Ask(const std::string& command);

  std::string busAddress_;
  std::unique_ptr<SpawnedProcess> process_;
  std::string problem_;
};

}  // namespace zelto::test
