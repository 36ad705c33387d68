// PostMessageA from another thread to the window's handler on the user-interface thread:
// latency of one message (post, wake, dispatch) and the rate of a burst.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/forms/forms.h"

namespace {

using Clock = std::chrono::steady_clock;

class Sink : public forms::TForm {
 public:
  using TForm::TForm;
  std::atomic<long> handled{0};
  Clock::time_point lastArrival;

 protected:
  void WndProc(forms::TMessage& m) override {
    if (m.Msg == win::WM_USER) {
      lastArrival = Clock::now();
      handled.fetch_add(1, std::memory_order_release);
      return;
    }
    TForm::WndProc(m);
  }
};

// A thread that posts on request, so the user-interface thread can wait in its loop meanwhile.
class Poster {
 public:
  explicit Poster(win::HWND target) : target_(target), thread_([this] { Run(); }) {}
  ~Poster() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  // Asks for `count` posts and returns at once.
  void Request(long count) {
    std::lock_guard lock(mutex_);
    request_ = count;
    cv_.notify_all();
  }
  // The time the last requested burst started.
  Clock::time_point Started() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return request_ == 0; });
    return started_;
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (true) {
      cv_.wait(lock, [&] { return stop_ || request_ > 0; });
      if (stop_) return;
      started_ = Clock::now();
      for (long i = 0; i < request_; ++i) win::PostMessageA(target_, win::WM_USER, 0, 0);
      request_ = 0;
      cv_.notify_all();
    }
  }

  win::HWND target_;
  std::mutex mutex_;
  std::condition_variable cv_;
  long request_ = 0;
  bool stop_ = false;
  Clock::time_point started_;
  std::thread thread_;
};

void BM_PostLatency(benchmark::State& state) {
  forms::Application()->Initialize();
  auto* sink = new Sink(nullptr);
  Poster poster(sink->Handle());
  for (auto _ : state) {
    long before = sink->handled.load();
    // The post comes while this thread waits in its loop, as a timer's post reaches an idle UI.
    poster.Request(1);
    while (sink->handled.load(std::memory_order_acquire) == before) win::host::WaitForMessage();
    state.SetIterationTime(std::chrono::duration<double>(sink->lastArrival - poster.Started()).count());
  }
  sink->Free();
}
BENCHMARK(BM_PostLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_PostBurst(benchmark::State& state) {
  forms::Application()->Initialize();
  auto* sink = new Sink(nullptr);
  Poster poster(sink->Handle());
  const long burst = state.range(0);
  for (auto _ : state) {
    long before = sink->handled.load();
    poster.Request(burst);
    while (sink->handled.load(std::memory_order_acquire) < before + burst) win::host::WaitForMessage();
  }
  state.SetItemsProcessed(state.iterations() * burst);
  sink->Free();
}
BENCHMARK(BM_PostBurst)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
