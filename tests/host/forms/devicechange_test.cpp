// Device-change broadcasts reach every top-level window on the user-interface thread; a refusal
// of a query-remove goes back to the sender; a stuck user-interface thread does not hold the
// sender beyond the bound, and its windows still get the message later.
#include <QJsonArray>

#include <thread>

#include "automation_client.h"
#include "forms_fixture.h"
#include "host/win/gui/devicechange.h"

namespace {

using namespace forms;

// A form that records the device-change messages it receives and answers as told.
class Watcher : public TForm {
 public:
  using TForm::TForm;
  struct Got {
    win::WPARAM event;
    win::DEV_BROADCAST_DEVNODE header;
    std::thread::id thread;
  };
  std::vector<Got> got;
  win::LRESULT answer = win::TRUE;

 protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == win::WM_DEVICECHANGE) {
      got.push_back({m.WParam, *reinterpret_cast<const win::DEV_BROADCAST_DEVNODE*>(m.LParam),
                     std::this_thread::get_id()});
      m.Result = answer;
      return;
    }
    TForm::WndProc(m);
  }
};

win::DEV_BROADCAST_DEVNODE Header(win::DWORD devnode) {
  return {sizeof(win::DEV_BROADCAST_DEVNODE), win::DBT_DEVTYP_DEVNODE, 0, devnode};
}

class DeviceChangeTest : public zelto::test::FormsTest {
 protected:
  std::vector<win::HWND> Handles() {
    std::vector<win::HWND> out;
    for (TCustomForm* f : host::TopLevelForms()) out.push_back(f->Handle());
    return out;
  }
};

TEST_F(DeviceChangeTest, EveryWindowGetsTheEventAndOnlyAQueryCanBeRefused) {
  struct Case {
    win::WPARAM event;
    win::LRESULT secondAnswers;
    bool refused;
  } cases[] = {
      {win::DBT_DEVICEQUERYREMOVE, win::TRUE, false},
      {win::DBT_DEVICEQUERYREMOVE, win::BROADCAST_QUERY_DENY, true},
      {win::DBT_DEVICEREMOVECOMPLETE, win::BROADCAST_QUERY_DENY, false},
      {win::DBT_DEVICEARRIVAL, win::BROADCAST_QUERY_DENY, false},
  };
  for (const Case& c : cases) {
    auto* shown = new Watcher(nullptr);
    auto* hidden = new Watcher(nullptr);  // never shown: it still gets broadcasts
    shown->Show();
    hidden->answer = c.secondAnswers;
    EXPECT_EQ(win::host::DeliverDeviceChange(Handles(), c.event, Header(0x1234)), c.refused) << c.event;
    for (Watcher* w : {shown, hidden}) {
      ASSERT_EQ(w->got.size(), 1u);
      EXPECT_EQ(w->got[0].event, c.event);
      EXPECT_EQ(w->got[0].header.dbcd_devnode, 0x1234u);
      EXPECT_EQ(w->got[0].header.dbcd_devicetype, win::DBT_DEVTYP_DEVNODE);
    }
    shown->Free();
    hidden->Free();
  }
}

TEST_F(DeviceChangeTest, ADestroyedWindowIsSkipped) {
  auto* gone = new Watcher(nullptr);
  auto* stays = new Watcher(nullptr);
  std::vector<win::HWND> handles = Handles();
  gone->Free();
  EXPECT_FALSE(win::host::DeliverDeviceChange(handles, win::DBT_DEVICEQUERYREMOVE, Header(5)));
  EXPECT_EQ(stays->got.size(), 1u);
}

TEST_F(DeviceChangeTest, TheListenerThreadHandsTheBroadcastToTheUiThread) {
  auto* w = new Watcher(nullptr);
  w->answer = win::BROADCAST_QUERY_DENY;
  bool done = false, refused = false;
  std::thread listener([&] {
    refused = win::host::DeliverOnUiThread([this] { return Handles(); }, win::DBT_DEVICEQUERYREMOVE, Header(9));
    done = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return w->got.size() == 1; }));
  listener.join();
  EXPECT_TRUE(done);
  EXPECT_TRUE(refused);
  ASSERT_EQ(w->got.size(), 1u);
  EXPECT_EQ(w->got[0].thread, std::this_thread::get_id());
}

TEST_F(DeviceChangeTest, AStuckUiThreadCountsAsAgreeingAndGetsTheMessageLater) {
  auto* w = new Watcher(nullptr);
  w->answer = win::BROADCAST_QUERY_DENY;
  bool refused = true;
  // The user-interface thread (this one) handles nothing until the listener has given up.
  std::thread listener([&] {
    refused = win::host::DeliverOnUiThread([this] { return Handles(); }, win::DBT_DEVICEQUERYREMOVE, Header(77), 50);
  });
  listener.join();
  EXPECT_FALSE(refused);
  EXPECT_TRUE(w->got.empty());
  ASSERT_TRUE(PumpUntil([&] { return w->got.size() == 1; }));
  EXPECT_EQ(w->got[0].header.dbcd_devnode, 77u);
}

// Another process's windows, reached through the real broadcast transport.
class DeviceChangeAcrossProcessesTest : public zelto::test::HostTest {};

TEST_F(DeviceChangeAcrossProcessesTest, ARefusalComesBackToTheSender) {
  for (bool refuse : {false, true}) {
    std::vector<std::string> args;
    if (refuse) args.push_back("--refuse-removal");
    zelto::test::DemoProcess demo(host.Root(), args);
    zelto::test::AutomationClient client;
    // The program listens for broadcasts before it opens the channel.
    ASSERT_TRUE(client.Connect(demo.Socket()));

    EXPECT_EQ(win::host::BroadcastDeviceChange(win::DBT_DEVICEQUERYREMOVE, 4242), !refuse);
    QJsonObject answer = client.Ask({{"op", "controls"}, {"window", "frmControlsDemo"}});
    QString device;
    for (const auto& c : answer.value("controls").toArray()) {
      if (c.toObject().value("name").toString() == "lblDevice") device = c.toObject().value("caption").toString();
    }
    EXPECT_EQ(device, "Device change 0x8001, device node 4242");
    // A notice cannot be refused.
    EXPECT_TRUE(win::host::BroadcastDeviceChange(win::DBT_DEVICEREMOVECOMPLETE, 4242));
    client.Ask({{"op", "close"}, {"window", "frmControlsDemo"}});
    EXPECT_EQ(demo.Wait(), 0);
  }
}

}  // namespace
