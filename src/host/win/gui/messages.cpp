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
#include <map>
#include <mutex>
#include <unordered_map>

#include "host/win/exceptions.h"
#include "host/win/gui/messagebox.h"
#include "host/win/gui/timers.h"
#include "host/win/gui/ui_style.h"

namespace win {
namespace {

const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::User + 0x100);
const QEvent::Type kWake = static_cast<QEvent::Type>(QEvent::User + 0x101);

class PostedMessage : public QEvent {
 public:
  PostedMessage(HWND h, UINT m, WPARAM w, LPARAM l, UINT timer)
      : QEvent(kPostedMessage), hwnd(h), msg(m), wParam(w), lParam(l), timerId(timer) {}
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

bool Dispatcher::event(QEvent* e) {
  if (e->type() == kWake) return true;
  if (e->type() != kPostedMessage) return QObject::event(e);
  auto* m = static_cast<PostedMessage*>(e);
  // A message that a killed timer's callback posted is dropped with the timer.
  if (m->timerId != 0 && !host::TimerAlive(m->timerId)) return true;
  host::Window* w = host::FindWindow(m->hwnd);
  if (w == nullptr) return true;  // the window was destroyed meanwhile
  host::Guarded([&] { w->WindowProc(m->msg, m->wParam, m->lParam); });
  return true;
}

char appName[] = "zelto";
char* appArgv[] = {appName, nullptr};
int appArgc = 1;

}  // namespace

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Table& t = table();
  Dispatcher* d = nullptr;
  {
    std::lock_guard lock(t.mutex);
    if (t.windows.find(hwnd) == t.windows.end()) return FALSE;
    d = t.dispatcher;
  }
  if (d == nullptr) return FALSE;
  QCoreApplication::postEvent(d, new PostedMessage(hwnd, msg, wParam, lParam, host::RunningTimer()));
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
    // Deliberately leaked until exit: forms of the application object are destroyed through a
    // post routine of the Qt application, before it goes.
    static QApplication* app = new QApplication(appArgc, appArgv);
    (void)app;
  }
  Table& t = table();
  std::lock_guard lock(t.mutex);
  if (t.dispatcher == nullptr) {
    ApplyClassicLook();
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
  if (d != nullptr) QCoreApplication::postEvent(d, new QEvent(kWake));
}

void ProcessPendingMessages() {
  EnsureUiThread();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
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
  for (auto& [key, listener] : copy) Guarded([&] { listener(); });
}

}  // namespace host
}  // namespace win
