// One timer thread for every multimedia timer. Periodic timers keep their phase (the next due
// time is the last one plus the delay) and skip ticks they could not keep up with.
#include "host/win/gui/timers.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace win {
namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
  UINT delay;
  LPTIMECALLBACK callback;
  DWORD_PTR user;
  bool periodic;
  Clock::time_point due;
  bool fired = false;  // a one-shot timer that fired stays alive (its message deliverable) until killed
};

thread_local UINT runningTimer = 0;

class TimerThread {
 public:
  ~TimerThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  UINT Add(const Timer& timer) {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    UINT id = next_++;
    timers_[id] = timer;
    wake_.notify_all();
    return id;
  }

  bool Kill(UINT id) {
    std::unique_lock lock(mutex_);
    if (timers_.erase(id) == 0) return false;
    // A callback of this timer running on the timer thread finishes before we return, unless we
    // are that callback.
    if (std::this_thread::get_id() != thread_.get_id()) {
      done_.wait(lock, [&] { return running_ != id; });
    }
    return true;
  }

  bool Alive(UINT id) {
    std::lock_guard lock(mutex_);
    return timers_.count(id) != 0;
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      auto soonest = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.fired) continue;
        if (soonest == timers_.end() || it->second.due < soonest->second.due) soonest = it;
      }
      if (soonest == timers_.end()) {
        wake_.wait(lock);
        continue;
      }
      // A copy: the timer may be killed (its entry erased) while this thread waits.
      const Clock::time_point due = soonest->second.due;
      if (Clock::now() < due) {
        wake_.wait_until(lock, due);
        continue;
      }
      UINT id = soonest->first;
      Timer t = soonest->second;
      if (t.periodic) {
        auto period = std::chrono::milliseconds(t.delay);
        auto next = t.due + period;
        auto now = Clock::now();
        if (next <= now) next = now + period;
        soonest->second.due = next;
      } else {
        soonest->second.fired = true;
      }
      running_ = id;
      lock.unlock();
      runningTimer = id;
      t.callback(id, 0, t.user, 0, 0);
      runningTimer = 0;
      lock.lock();
      running_ = 0;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::map<UINT, Timer> timers_;
  UINT next_ = 1;
  UINT running_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

TimerThread& timerThread() {
  static TimerThread t;
  return t;
}

}  // namespace

MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  (void)resolution;  // the host timer thread always runs at millisecond resolution
  if (delay == 0 || callback == nullptr) return 0;
  Timer t{delay, callback, user, (flags & TIME_PERIODIC) != 0,
          Clock::now() + std::chrono::milliseconds(delay)};
  return timerThread().Add(t);
}

MMRESULT timeKillEvent(UINT timerId) {
  return timerThread().Kill(timerId) ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}

namespace host {
UINT RunningTimer() { return runningTimer; }
bool TimerAlive(UINT timerId) { return timerThread().Alive(timerId); }
}  // namespace host

}  // namespace win
