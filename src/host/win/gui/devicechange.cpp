#include "host/win/gui/devicechange.h"

#include <QCoreApplication>

#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>

#include "host/win/gui/notifyicon.h"
#include "host/win/paths.h"
#include "host/win/show_request.h"

namespace win::host {
namespace {

// An answer on its way from the user-interface thread. Shared, so that work done after the
// asking thread stopped waiting still has somewhere to put its answer.
struct Answer {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  bool value = false;
};

// Runs `work` on the user-interface thread and waits at most boundMs for its answer; false past
// the bound (the work still runs, later).
bool OnUiThreadWithin(std::function<bool()> work, int boundMs) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  auto answer = std::make_shared<Answer>();
  QMetaObject::invokeMethod(
      app,
      [answer, work = std::move(work)] {
        const bool value = work();
        std::lock_guard lock(answer->mutex);
        answer->done = true;
        answer->value = value;
        answer->changed.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(answer->mutex);
  answer->changed.wait_for(lock, std::chrono::milliseconds(boundMs), [&] { return answer->done; });
  return answer->done && answer->value;
}

// The process's delivery, started once per host folder.
struct Started {
  std::unique_ptr<DeviceChangeDelivery> delivery;
  std::filesystem::path folder;
};
Started& started() {
  // Never destroyed by static destruction: StopAtExit ends it first, while the rest still exists.
  static Started* s = new Started;
  return *s;
}

// Stops listening and removes the socket when the program ends.
void StopAtExit() { started().delivery.reset(); }

}  // namespace

bool DeliverDeviceChange(const std::vector<HWND>& windows, WPARAM event, const DEV_BROADCAST_DEVNODE& header) {
  bool refused = false;
  for (HWND hwnd : windows) {
    // A copy per window: a handler may scribble on what its lParam points to.
    DEV_BROADCAST_DEVNODE copy = header;
    LRESULT answer = SendMessageA(hwnd, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&copy));
    if (event == DBT_DEVICEQUERYREMOVE && answer == BROADCAST_QUERY_DENY) refused = true;
  }
  return refused;
}

bool DeliverOnUiThread(const TopLevelWindowList& windows, WPARAM event, const DEV_BROADCAST_DEVNODE& header,
                       int boundMs) {
  return OnUiThreadWithin([windows, event, header] { return DeliverDeviceChange(windows(), event, header); }, boundMs);
}

bool ShowOnUiThread(int boundMs) { return OnUiThreadWithin(&ShowProgramOnRequest, boundMs); }

DeviceChangeDelivery::DeviceChangeDelivery(TopLevelWindowList windows, int boundMs)
    : listener_([windows = std::move(windows), boundMs](WPARAM event, const DEV_BROADCAST_DEVNODE& header) {
        return DeliverOnUiThread(windows, event, header, boundMs);
      }) {
  SetShowRequestHandler([boundMs] { return ShowOnUiThread(boundMs); });
}

bool StartDeviceChangeDelivery(TopLevelWindowList windows) {
  Started& s = started();
  std::filesystem::path folder = SocketDir();
  if (s.delivery && folder == s.folder) return true;
  static const bool stopsAtExit = (std::atexit(StopAtExit), true);
  (void)stopsAtExit;
  s.delivery.reset();
  try {
    s.delivery = std::make_unique<DeviceChangeDelivery>(std::move(windows));
    s.folder = folder;
    return true;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "device-change broadcasts will not arrive: %s\n", error.what());
    return false;
  }
}

}  // namespace win::host
