// The window table and the message queue. Posted messages travel as Qt events to one dispatcher
// object on the user-interface thread, so Qt's own queue keeps them in order, wakes the thread
// from any other one, and nested loops (modal forms, message boxes) keep handling them.
#include "host/win/gui/messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

#include "host/win/exceptions.h"
#include "host/win/gui/display_platform.h"
#include "host/win/gui/messagebox.h"
#include "host/win/gui/timers.h"
#include "host/win/gui/ui_style.h"

namespace win {
namespace {

// One wake event stands in the Qt queue while window messages wait; each wake handles one
// message and, when more wait, posts the next wake behind whatever Qt queued meanwhile. So a
// modal loop sees its condition between two messages, as with "handle one message", and Qt's
// own events interleave with a long burst of posts.
const QEvent::Type kWakeForMessage = static_cast<QEvent::Type>(QEvent::User + 0x100);
const QEvent::Type kNudge = static_cast<QEvent::Type>(QEvent::User + 0x101);

struct Posted {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  UINT timerId;  // the timer whose callback posted it, or 0
};

class Dispatcher : public QObject {
 public:
  bool event(QEvent* e) override;
};

struct Table {
  std::mutex mutex;
  std::unordered_map<HWND, host::Window*> windows;
  HWND next = 0x1000;
  Dispatcher* dispatcher = nullptr;  // lives on the user-interface thread
  std::deque<Posted> queue;
  bool wakePending = false;
};
Table& table() {
  static Table t;
  return t;
}

host::ExceptionReporter& reporter() {
  static host::ExceptionReporter r = nullptr;
  return r;
}

struct ModalListeners {
  std::map<int, host::ModalListener> listeners;
  int next = 1;
};
ModalListeners& modalListeners() {
  static ModalListeners m;
  return m;
}

// Takes the next deliverable message; drops those of destroyed windows and killed timers.
bool TakeNext(Posted& out, host::Window*& window) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.wakePending = false;
  while (!t.queue.empty()) {
    out = t.queue.front();
    t.queue.pop_front();
    auto it = t.windows.find(out.hwnd);
    if (it == t.windows.end()) continue;
    if (out.timerId != 0 && !host::TimerAlive(out.timerId)) continue;
    window = it->second;
    if (!t.queue.empty()) {
      t.wakePending = true;
      QCoreApplication::postEvent(t.dispatcher, new QEvent(kWakeForMessage));
    }
    return true;
  }
  return false;
}

std::atomic<bool> sessionEnded{false};

bool Dispatcher::event(QEvent* e) {
  if (e->type() == kNudge) {
    // Handled in whichever loop runs, a box's nested one included.
    if (sessionEnded) host::CloseOpenMessageBoxes();
    return true;
  }
  if (e->type() != kWakeForMessage) return QObject::event(e);
  Posted m{};
  host::Window* w = nullptr;
  if (TakeNext(m, w)) host::Guarded([&] { w->WindowProc(m.msg, m.wParam, m.lParam); });
  return true;
}

size_t QueuedCount() {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  return t.queue.size();
}

char appName[] = "zelto";
char* appArgv[] = {appName, nullptr};
int appArgc = 1;

}  // namespace

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  if (t.dispatcher == nullptr || t.windows.find(hwnd) == t.windows.end()) return FALSE;
  t.queue.push_back({hwnd, msg, wParam, lParam, host::RunningTimer()});
  if (!t.wakePending) {
    t.wakePending = true;
    QCoreApplication::postEvent(t.dispatcher, new QEvent(kWakeForMessage));
  }
  return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  host::Window* w = host::FindWindow(hwnd);
  if (w == nullptr) return 0;
  LRESULT result = 0;
  host::Guarded([&] { result = w->WindowProc(msg, wParam, lParam); });
  return result;
}

BOOL IsWindow(HWND hwnd) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  return t.windows.count(hwnd) != 0 ? TRUE : FALSE;
}

namespace host {

HWND RegisterWindow(Window* window) {
  EnsureUiThread();
  Table& t = table();
  std::lock_guard lock(t.mutex);
  HWND h = t.next;
  t.next += 4;
  t.windows[h] = window;
  return h;
}

void UnregisterWindow(HWND hwnd) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.windows.erase(hwnd);
}

Window* FindWindow(HWND hwnd) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.windows.find(hwnd);
  return it == t.windows.end() ? nullptr : it->second;
}

void EnsureUiThread() {
  if (QCoreApplication::instance() == nullptr) {
    ChooseDisplayPlatform();
    // Deliberately leaked until exit: forms of the application object are destroyed through a
    // post routine of the Qt application, before it goes.
    static QApplication* app = new QApplication(appArgc, appArgv);
    (void)app;
  }
  Table& t = table();
  std::lock_guard lock(t.mutex);
  if (t.dispatcher == nullptr) {
    ApplyClassicLook();
    LeaveAcceleratorsToForms();
    t.dispatcher = new Dispatcher;
  }
}

bool IsUiThread() {
  auto* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void WakeUiThread() {
  Table& t = table();
  Dispatcher* d = nullptr;
  {
    std::lock_guard lock(t.mutex);
    d = t.dispatcher;
  }
  if (d != nullptr) QCoreApplication::postEvent(d, new QEvent(kNudge));
}

void EndSession() {
  // Set before the wake, so a box that opens after the wake finds it set.
  sessionEnded = true;
  WakeUiThread();
}

bool SessionEnded() { return sessionEnded; }

void ProcessPendingMessages() {
  EnsureUiThread();
  // Every message queued now; those that handlers post meanwhile wait for the next call, so a
  // handler that posts to itself cannot keep this from returning.
  size_t pending = QueuedCount();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  for (size_t i = 1; i < pending && QueuedCount() > 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitForMessage() {
  EnsureUiThread();
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void ReportException(std::exception_ptr error) {
  std::string message;
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    return;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unknown exception";
  }
  try {
    if (reporter() != nullptr) {
      reporter()(message);
    } else {
      MessageBoxA(0, message.c_str(), "Error", MB_OK | MB_ICONERROR);
    }
  } catch (...) {
    // A failing report must not take the dispatcher down with it.
  }
}

void SetExceptionReporter(ExceptionReporter r) { reporter() = r; }

int AddModalListener(ModalListener listener) {
  auto& m = modalListeners();
  int key = m.next++;
  m.listeners[key] = std::move(listener);
  return key;
}

void RemoveModalListener(int key) { modalListeners().listeners.erase(key); }

void NotifyModalOpened() {
  auto copy = modalListeners().listeners;
  // Not a structured binding: clang 14 (the fuzz build's compiler) cannot capture one.
  for (auto& entry : copy) Guarded([&] { entry.second(); });
}

}  // namespace host
}  // namespace win
