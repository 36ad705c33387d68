// The message queue: posted messages from any thread arrive in order on the user-interface
// thread; sent messages run at once; a destroyed window's handle is dead.
#include <thread>

#include "forms_fixture.h"

namespace {

using namespace forms;

// A form that records the messages of the user range it receives.
class Recorder : public TForm {
 public:
  using TForm::TForm;
  std::vector<std::pair<win::UINT, std::thread::id>> got;
  std::function<void(TMessage&)> onMessage;

 protected:
  void WndProc(TMessage& m) override {
    if (m.Msg >= win::WM_USER) {
      got.emplace_back(m.Msg, std::this_thread::get_id());
      if (onMessage) onMessage(m);
      m.Result = static_cast<win::LRESULT>(m.WParam) + 1;
      return;
    }
    TForm::WndProc(m);
  }
};

class MessagesTest : public zelto::test::FormsTest {};

TEST_F(MessagesTest, PostFromAnotherThreadArrivesInOrderOnTheUiThread) {
  auto* f = new Recorder(nullptr);
  win::HWND h = f->Handle();
  std::thread poster([h] {
    for (win::UINT i = 0; i < 100; ++i) win::PostMessageA(h, win::WM_USER + i, 0, 0);
  });
  poster.join();
  ASSERT_TRUE(PumpUntil([&] { return f->got.size() == 100; }));
  for (win::UINT i = 0; i < 100; ++i) {
    EXPECT_EQ(f->got[i].first, win::WM_USER + i);
    EXPECT_EQ(f->got[i].second, std::this_thread::get_id());
  }
}

TEST_F(MessagesTest, SendRunsTheHandlerAtOnceAndAnswersItsResult) {
  auto* f = new Recorder(nullptr);
  EXPECT_EQ(win::SendMessageA(f->Handle(), win::WM_USER + 5, 41, 0), 42);
  ASSERT_EQ(f->got.size(), 1u);
  EXPECT_EQ(f->got[0].first, win::WM_USER + 5);
}

TEST_F(MessagesTest, DestroyedWindowRefusesPostsAndDropsQueuedMessages) {
  auto* f = new Recorder(nullptr);
  auto* other = new Recorder(nullptr);
  win::HWND h = f->Handle();
  ASSERT_TRUE(win::PostMessageA(h, win::WM_USER + 1, 0, 0));
  ASSERT_TRUE(win::PostMessageA(other->Handle(), win::WM_USER + 2, 0, 0));
  f->Free();
  EXPECT_FALSE(win::IsWindow(h));
  EXPECT_FALSE(win::PostMessageA(h, win::WM_USER + 3, 0, 0));
  EXPECT_EQ(win::SendMessageA(h, win::WM_USER + 3, 0, 0), 0);
  ASSERT_TRUE(PumpUntil([&] { return !other->got.empty(); }));
  EXPECT_FALSE(win::PostMessageA(0, win::WM_USER, 0, 0));
}

TEST_F(MessagesTest, UnknownMessagesGetTheDefaultAnswers) {
  auto* f = new TForm(nullptr);
  // The default window procedure grants a device change and answers 0 otherwise.
  EXPECT_EQ(win::SendMessageA(f->Handle(), win::WM_DEVICECHANGE, win::DBT_DEVICEQUERYREMOVE, 0), 1);
  EXPECT_EQ(win::SendMessageA(f->Handle(), win::WM_USER + 7, 0, 0), 0);
}

}  // namespace
