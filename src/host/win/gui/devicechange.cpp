#include "host/win/gui/devicechange.h"

#include <QCoreApplication>

#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>

#include "host/win/paths.h"

namespace win::host {
namespace {

// One broadcast on its way to the user-interface thread. Shared, so that a delivery that comes
// after the listener stopped waiting still has its header to point to.
struct Job {
  WPARAM event;
  DEV_BROADCAST_DEVNODE header;
  std::mutex mutex;
  std::condition_variable doneChanged;
  bool done = false;
  bool refused = false;
};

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
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  auto job = std::make_shared<Job>();
  job->event = event;
  job->header = header;
  QMetaObject::invokeMethod(
      app,
      [job, windows] {
        bool refused = DeliverDeviceChange(windows(), job->event, job->header);
        std::lock_guard lock(job->mutex);
        job->done = true;
        job->refused = refused;
        job->doneChanged.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(job->mutex);
  job->doneChanged.wait_for(lock, std::chrono::milliseconds(boundMs), [&] { return job->done; });
  return job->done && job->refused;
}

DeviceChangeDelivery::DeviceChangeDelivery(TopLevelWindowList windows, int boundMs)
    : listener_([windows = std::move(windows), boundMs](WPARAM event, const DEV_BROADCAST_DEVNODE& header) {
        return DeliverOnUiThread(windows, event, header, boundMs);
      }) {}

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
