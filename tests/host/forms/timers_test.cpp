// Multimedia timers: callbacks on the timer thread that post to a window; killing a timer, also
// from its own window's handler, stops it for good.
#include <atomic>
#include <thread>

#include "forms_fixture.h"

namespace {

using namespace forms;

constexpr win::UINT kTick = win::WM_USER + 1;

// The count is atomic because the timer thread increments it while the test thread reads it.
std::atomic<int> callbacks{0};
std::thread::id callbackThread;

// PostTick has the timer callback's signature. The user value carries the window handle, and the
// timer id is posted as the message's wParam.
void PostTick(win::UINT id, win::UINT, win::DWORD_PTR user, win::DWORD_PTR, win::DWORD_PTR) {
  callbackThread = std::this_thread::get_id();
  ++callbacks;
  win::PostMessageA(static_cast<win::HWND>(user), kTick, id, 0);
}

// The form counts kTick messages and answers them itself, without passing them to the base form.
// If asked, it kills its own timer on the first tick.
class TickForm : public TForm {
 public:
  using TForm::TForm;
  int ticks = 0;
  win::UINT timer = 0;
  bool killOnFirstTick = false;

 protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == kTick) {
      ++ticks;
      if (killOnFirstTick && timer != 0) {
        win::timeKillEvent(timer);
        // Clearing the id means any tick that is already queued neither kills the timer again nor
        // counts against a dead id.
        timer = 0;
      }
      m.Result = 1;
      return;
    }
    TForm::WndProc(m);
  }
};

class TimersTest : public zelto::test::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // callbacks is global, so it is reset before each test.
    callbacks = 0;
  }
};

TEST_F(TimersTest, PeriodicTimerPostsFromItsOwnThread) {
  auto* f = new TickForm(nullptr);
  // The timer fires every 5 ms, and its user value is the form's handle, so PostTick posts to this
  // form.
  f->timer = win::timeSetEvent(5, 5, PostTick, f->Handle(), win::TIME_PERIODIC);
  ASSERT_NE(f->timer, 0u);
  // Messages are pumped until three ticks have reached the form.
  ASSERT_TRUE(PumpUntil([&] { return f->ticks >= 3; }));
  // The callback ran on a thread other than the test's.
  EXPECT_NE(callbackThread, std::this_thread::get_id());
  EXPECT_EQ(win::timeKillEvent(f->timer), win::TIMERR_NOERROR);
}

TEST_F(TimersTest, KilledFromItsWindowsHandlerNeverTicksAgain) {
  auto* f = new TickForm(nullptr);
  f->killOnFirstTick = true;
  // A 1 ms period queues further ticks before the first one is handled; they are dropped too.
  f->timer = win::timeSetEvent(1, 1, PostTick, f->Handle(), win::TIME_PERIODIC);
  ASSERT_TRUE(PumpUntil([&] { return f->ticks >= 1; }));
  // This takes the callback count once the kill has happened inside the first tick's handler.
  int callbacksAtKill = callbacks;
  // About 40 ms of sleeping and pumping gives any leftover callback or queued tick time to show
  // up.
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    win::host::ProcessPendingMessages();
  }
  EXPECT_EQ(f->ticks, 1);
  EXPECT_EQ(callbacks, callbacksAtKill);
}

TEST_F(TimersTest, KillFromAnotherThreadWaitsForARunningCallback) {
  // Static atomics let the lambda work without captures, so it converts to the plain function
  // pointer timeSetEvent takes.
  static std::atomic<bool> inside{false};
  static std::atomic<bool> finished{false};
  inside = false;
  finished = false;
  auto slow = [](win::UINT, win::UINT, win::DWORD_PTR, win::DWORD_PTR, win::DWORD_PTR) {
    inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    finished = true;
  };
  // This is a one-shot timer with no window and user value 0.
  win::UINT id = win::timeSetEvent(1, 1, slow, 0, win::TIME_ONESHOT);
  ASSERT_TRUE(PumpUntil([&] { return inside.load(); }));
  EXPECT_EQ(win::timeKillEvent(id), win::TIMERR_NOERROR);
  // timeKillEvent returned only after the running callback had slept its 30 ms and set finished.
  EXPECT_TRUE(finished);
}

TEST_F(TimersTest, BadArgumentsAndUnknownTimers) {
  // A zero delay and a null callback both fail with id 0.
  EXPECT_EQ(win::timeSetEvent(0, 0, PostTick, 0, win::TIME_PERIODIC), 0u);
  EXPECT_EQ(win::timeSetEvent(10, 0, nullptr, 0, win::TIME_PERIODIC), 0u);
  EXPECT_EQ(win::timeKillEvent(0), win::MMSYSERR_INVALPARAM);
  // The 1000 ms delay means this timer never fires before it is killed.
  win::UINT id = win::timeSetEvent(1000, 0, PostTick, 0, win::TIME_PERIODIC);
  EXPECT_EQ(win::timeKillEvent(id), win::TIMERR_NOERROR);
  // Once killed, the id is unknown, so killing it again is refused.
  EXPECT_EQ(win::timeKillEvent(id), win::MMSYSERR_INVALPARAM);
}

TEST_F(TimersTest, OneShotFiresOnceAndItsMessageArrives) {
  auto* f = new TickForm(nullptr);
  win::UINT id = win::timeSetEvent(2, 1, PostTick, f->Handle(), win::TIME_ONESHOT);
  ASSERT_TRUE(PumpUntil([&] { return f->ticks == 1; }));
  // Waiting another 10 ms and pumping again shows that the one-shot timer fired only once.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  win::host::ProcessPendingMessages();
  EXPECT_EQ(f->ticks, 1);
  win::timeKillEvent(id);
}

}  // namespace
