// The card service as a process: state kept across restarts, a dead service, cards unplugged and
// plugged with their broadcasts, several clients at once, requests that make no sense.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/win/broadcast.h"
#include "host/win/files.h"
#include "vcard/card_host.h"
#include "vcard/protocol/card_contract.h"
#include "vcard/protocol/wire.h"

namespace vcard::test {
namespace {

using namespace win;

// A bare connection to the service, for bytes that no client of the protocol would send.
struct RawConnection {
  // Connects at construction and sets a 5 s receive timeout, so a recv that gets neither bytes nor
  // a hang-up returns -1 instead of blocking the test for good.
  RawConnection() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, ServiceSocketPath().c_str());
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  ~RawConnection() { close(fd); }
  int fd;
};

// Each test starts with two cards installed and the service running.
class ServiceLifecycleTest : public CardHost {
 protected:
  void SetUp() override {
    Install(2);
    StartService();
  }
  // Sends a get message whose dw1 is the address of a 4-byte heap block and copies the value the
  // driver wrote there back out with memcpy.
  DWORD Read(HWAVEIN handle, UINT message) {
    HeapBlock block(4);
    EXPECT_EQ(waveInMessage(handle, message, block.Address(), 0), MMSYSERR_NOERROR);
    DWORD value;
    std::memcpy(&value, block.Bytes(), 4);
    return value;
  }
};

TEST_F(ServiceLifecycleTest, RestartKeepsTheCardsState) {
  HWAVEIN in = OpenIn("Zelto Analog Record 13-14");
  ASSERT_EQ(waveInMessage(in, WIDM_SET_INPUT_GAIN, 0x0102FFFE, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInMessage(in, WIDM_SET_PAIR_STATE, 0x01010001, 0), MMSYSERR_NOERROR);
  // Busy goes through the command-line tool rather than a handle, so the restart is also checked
  // through the status JSON below.
  ASSERT_EQ(Vcard({"busy", "on"}), 0);
  StopService();
  StartService();
  // A handle opened before the restart still names the same pair of the same card.
  EXPECT_EQ(Read(in, WIDM_GET_INPUT_GAIN), 0x0102FFFEu);
  // Both values survive StopService and StartService, and the handle opened before them still
  // reaches them.
  EXPECT_EQ(Read(in, WIDM_GET_PAIR_STATE), 0x01010001u);
  std::string status;
  ASSERT_EQ(Vcard({"status", "--json"}, &status), 0);
  EXPECT_NE(status.find("\"busy\":true"), std::string::npos);
}

TEST_F(ServiceLifecycleTest, DeadServiceAnswersErrorsAtOnce) {
  HWAVEIN in = OpenIn("Zelto Analog Record 1-2");
  KillService();
  HeapBlock block(4);
  // With the service killed, a message on an open handle fails with MMSYSERR_NODRIVER, no input
  // devices are counted, and closing the handle still succeeds.
  EXPECT_EQ(waveInMessage(in, WIDM_GET_INPUT_GAIN, block.Address(), 0), MMSYSERR_NODRIVER);
  EXPECT_EQ(waveInGetNumDevs(), 0u);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  EXPECT_NE(Vcard({"status"}), 0);
}

TEST_F(ServiceLifecycleTest, HoldsTheDriverFilesWhileRunning) {
  // While the service runs, it keeps the driver file open, so deleting it fails with a sharing
  // violation; after StopService the same delete succeeds.
  EXPECT_FALSE(DeleteFileA("C:\\WINDOWS\\SYSTEM\\Zelto.VXD"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  StopService();
  EXPECT_TRUE(DeleteFileA("C:\\WINDOWS\\SYSTEM\\Zelto.VXD"));
}

TEST_F(ServiceLifecycleTest, StatusCountsRequestsByKind) {
  HWAVEIN in = OpenIn("Zelto Analog Record 1-2");
  ASSERT_EQ(waveInMessage(in, WIDM_SET_INPUT_GAIN, 1, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInMessage(in, WIDM_SET_INPUT_GAIN, 2, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  std::string status;
  ASSERT_EQ(Vcard({"status", "--json"}, &status), 0);
  // The counts are searched only from the "received" key onward, so a matching text earlier in the
  // status cannot pass the checks.
  const std::string received = status.substr(status.find("\"received\""));
  EXPECT_NE(received.find("\"WIDM_SET_INPUT_GAIN\":2"), std::string::npos) << received;
  EXPECT_NE(received.find("\"open\":1"), std::string::npos) << received;
  EXPECT_NE(received.find("\"close\":1"), std::string::npos) << received;
  // The gain set last (2) is the one reported for the first pair.
  EXPECT_NE(status.find("\"inputGain\":[2,0,"), std::string::npos);
}

// One recorded broadcast: its event and the devnode it names.
struct Broadcast {
  WPARAM event;
  DWORD devnode;
};

// Records every device broadcast while it lives; with refuse set, its callback returns true for
// DBT_DEVICEQUERYREMOVE, and the unplug below then fails.
class BroadcastRecorder {
 public:
  explicit BroadcastRecorder(bool refuse)
      : listener_([this, refuse](WPARAM event, const DEV_BROADCAST_DEVNODE& header) {
          std::lock_guard lock(mutex_);
          seen_.push_back({event, header.dbcd_devnode});
          return refuse && event == DBT_DEVICEQUERYREMOVE;
        }) {}
  std::vector<WPARAM> Events() {
    std::lock_guard lock(mutex_);
    std::vector<WPARAM> events;
    for (const Broadcast& b : seen_) events.push_back(b.event);
    return events;
  }
  std::vector<DWORD> Nodes() {
    std::lock_guard lock(mutex_);
    std::vector<DWORD> nodes;
    for (const Broadcast& b : seen_) nodes.push_back(b.devnode);
    return nodes;
  }

 private:
  std::mutex mutex_;
  std::vector<Broadcast> seen_;
  // Declared last, so the listener is built after mutex_ and seen_ and destroyed before them, and
  // its callback never touches a member that is already gone.
  host::BroadcastListener listener_;
};

TEST_F(ServiceLifecycleTest, UnplugAsksFirstThenRemovesAndPlugBringsBack) {
  HWAVEOUT out = OpenOut("Zelto Analog Playback 9-10");
  HeapBlock node(4);
  ASSERT_EQ(waveOutMessage(out, WODM_GET_DEVNODE, node.Address(), 0), MMSYSERR_NOERROR);
  DWORD devnode;
  std::memcpy(&devnode, node.Bytes(), 4);
  {
    BroadcastRecorder recorder(false);
    ASSERT_EQ(Vcard({"unplug", "2"}), 0);
    EXPECT_EQ(recorder.Events(), (std::vector<WPARAM>{DBT_DEVICEQUERYREMOVE, DBT_DEVICEREMOVECOMPLETE}));
    EXPECT_EQ(recorder.Nodes(), (std::vector<DWORD>{devnode, devnode}));
  }
  // Of the 10 playback devices of the two cards, the 5 of card 2 are gone, and the old handle now
  // answers MMSYSERR_NODRIVER.
  EXPECT_EQ(waveOutGetNumDevs(), 5u);
  EXPECT_EQ(OutDevice("Zelto Analog Playback 9-10"), -1);
  EXPECT_EQ(waveOutMessage(out, WODM_GET_DEVNODE, node.Address(), 0), MMSYSERR_NODRIVER);
  EXPECT_NE(Vcard({"unplug", "2"}), 0);  // gone already
  {
    BroadcastRecorder recorder(false);
    ASSERT_EQ(Vcard({"plug", "2"}), 0);
    EXPECT_EQ(recorder.Events(), (std::vector<WPARAM>{DBT_DEVICEARRIVAL}));
  }
  EXPECT_EQ(waveOutGetNumDevs(), 10u);
  // After the plug, the handle opened before the unplug works again.
  EXPECT_EQ(waveOutMessage(out, WODM_GET_DEVNODE, node.Address(), 0), MMSYSERR_NOERROR);
}

TEST_F(ServiceLifecycleTest, RefusedUnplugKeepsTheCard) {
  BroadcastRecorder recorder(true);
  // A refused query ends in DBT_DEVICEQUERYREMOVEFAILED, and all 10 input devices stay.
  EXPECT_NE(Vcard({"unplug", "1"}), 0);
  EXPECT_EQ(recorder.Events(), (std::vector<WPARAM>{DBT_DEVICEQUERYREMOVE, DBT_DEVICEQUERYREMOVEFAILED}));
  EXPECT_EQ(waveInGetNumDevs(), 10u);
}

TEST_F(ServiceLifecycleTest, ClientsAtOnceAreServedWithoutMixing) {
  // A client that stops in the middle of a request holds up nobody.
  RawConnection stalled;
  // Three words of a header and no more, so the service holds a half-read request on this
  // connection while the two clients below work.
  const std::uint32_t half[3] = {kRequestMagic, static_cast<std::uint32_t>(Op::Message), 1};
  ASSERT_TRUE(SendAll(stalled.fd, half, sizeof half));

  // Atomic because both threads count failures into it.
  std::atomic<int> wrong{0};
  auto work = [&](int slot) {
    Client client;
    if (!client.Connect(ServiceSocketPath())) {
      ++wrong;
      return;
    }
    HeapBlock block(4);
    // Each thread gets its own device token; for example, slot 1 gives 0x5A010100 and slot 0 gives
    // 0x5A010000.
    const std::uint32_t token = 0x5A010000 | static_cast<std::uint32_t>(slot) << 8;  // wave-out, pair 0
    for (std::uint32_t i = 0; i < 200; ++i) {
      RequestHeader set;
      set.op = Op::Message;
      set.direction = 1;
      set.device = token;
      set.message = WODM_SETVOLUME;
      // Each value is unique to its thread and round: i = 3 in slot 1 gives 0x00030004, so an
      // answer meant for the other client shows up as a mismatch.
      set.dw1 = i << 16 | (i + static_cast<std::uint32_t>(slot));
      RequestHeader get = set;
      get.message = WODM_GETVOLUME;
      // The get writes the volume into the heap block, which must then hold exactly the bytes just
      // set.
      get.dw1 = block.Address();
      Answer answer;
      if (!client.Call(set, {}, answer) || !client.Call(get, {}, answer) ||
          std::memcmp(block.Bytes(), &set.dw1, 4) != 0) {
        ++wrong;
      }
    }
  };
  std::thread first(work, 0), second(work, 1);
  first.join();
  second.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(ServiceLifecycleTest, NonsenseOnTheWireIsRefused) {
  struct Case {
    const char* what;
    RequestHeader request;
    std::vector<std::uint8_t> payload;
    std::uint32_t expected;
  };
  RequestHeader unknown;
  unknown.op = static_cast<Op>(99);
  RequestHeader states;
  states.op = Op::SetStates;
  RequestHeader busy;
  busy.op = Op::SetBusy;
  busy.dw1 = 2;
  RequestHeader node;
  node.op = Op::DevNode;
  node.device = 4;
  // Each case must still be answered, with its own error code, on the same connection.
  const Case cases[] = {
      {"unknown request", unknown, {}, MMSYSERR_NOTSUPPORTED},
      {"states of the wrong size", states, {1, 0, 0, 0}, MMSYSERR_INVALPARAM},
      {"busy neither on nor off", busy, {}, MMSYSERR_INVALPARAM},
      {"a fifth card", node, {}, MMSYSERR_BADDEVICEID},
  };
  Client client;
  ASSERT_TRUE(client.Connect(ServiceSocketPath()));
  for (const Case& c : cases) {
    Answer answer;
    ASSERT_TRUE(client.Call(c.request, c.payload, answer)) << c.what;
    EXPECT_EQ(answer.result, c.expected) << c.what;
  }
  // A peer that does not speak the protocol, or announces a huge payload, is hung up on; the
  // service goes on.
  for (std::uint32_t words : {0x12345678u, kRequestMagic}) {
    RawConnection peer;
    RequestHeader request;
    request.magic = words;
    // One payload byte over the limit, sent once with a foreign magic and once with the right one;
    // either way recv must return 0, an orderly hang-up, and not -1 from the timeout.
    request.payloadSize = kMaxPayload + 1;
    ASSERT_TRUE(SendAll(peer.fd, &request, sizeof request));
    char byte;
    EXPECT_EQ(recv(peer.fd, &byte, 1, 0), 0) << std::hex << words;
  }
  Answer answer;
  // The same client is still served after those hang-ups and reports the two installed cards.
  EXPECT_TRUE(client.Call(RequestHeader{}, {}, answer));
  EXPECT_EQ(answer.value, 2u);
}

// Uses CardHost directly, so no service runs until "start", which launches one in the background
// and succeeds again while it already runs; "serve" is refused, since only one service runs per
// host folder, and once stopped, "status" fails.
TEST_F(CardHost, StartAndStopInTheBackground) {
  Install(1);
  ASSERT_EQ(Vcard({"start"}), 0);
  EXPECT_EQ(Vcard({"start"}), 0);  // running already
  EXPECT_NE(Vcard({"serve"}), 0);  // one service per host folder
  std::string status;
  ASSERT_EQ(Vcard({"status"}, &status), 0);
  EXPECT_NE(status.find("card 1:"), std::string::npos);
  ASSERT_EQ(Vcard({"stop"}), 0);
  EXPECT_NE(Vcard({"status"}), 0);
}

}  // namespace
}  // namespace vcard::test
