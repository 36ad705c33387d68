// The card service serves every client in turn: clients that read their answers slowly or not at
// all, or pipeline heaps of requests, hold up nobody, and one that never reads is hung up on; the
// number of clients is bounded, yet idle connections never lock a new client out; and it does not
// spin when it cannot accept a connection.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "vcard/card_host.h"
#include "vcard/protocol/wire.h"
#include "vcard/service/server.h"

namespace vcard::test {
namespace {

constexpr std::size_t kMaxClients = Server::kMaxClients;
// The service's own limits, and time enough for a loaded machine on top.
constexpr auto kSlack = std::chrono::seconds(3);

// Whether the service hangs up on the connection within the bound (answers it sent and the peer
// did not read yet do not count).
bool HungUpWithin(int fd, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd watched{fd, 0, 0};  // only the hang-up and errors, which poll always reports
    if (poll(&watched, 1, static_cast<int>(std::max<long long>(left.count(), 0))) > 0) return true;
    if (left.count() <= 0) return false;
  }
}

// A bare connection whose reads give up after 5 s.
struct Peer {
  Peer() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, ServiceSocketPath().c_str());
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Peer() { close(fd); }
  void Pipeline(Op op, int count, std::uint32_t dw1 = 0) {
    RequestHeader request;
    request.op = op;
    request.dw1 = dw1;
    std::vector<RequestHeader> all(static_cast<std::size_t>(count), request);
    ASSERT_TRUE(SendAll(fd, all.data(), all.size() * sizeof request));
  }
  // The answer to one CardCount request: its value, or -1 when the service hung up.
  int CardCount() {
    RequestHeader request;
    AnswerHeader answer;
    if (!SendAll(fd, &request, sizeof request) || !ReceiveAll(fd, &answer, sizeof answer)) return -1;
    return static_cast<int>(answer.value);
  }
  int fd;
  bool connected = false;
};

class ServiceFairnessTest : public CardHost {
 protected:
  void SetUp() override {
    Install(2);
    StartService();
  }
  // Processor time the service used so far (user and system), in clock ticks.
  long ServiceTicks() const {
    std::ifstream stat("/proc/" + std::to_string(service_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
  }
  static int OpenDescriptors(pid_t pid) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
      ++count;
    }
    return count;
  }
};

TEST_F(ServiceFairnessTest, SlowAndPipeliningClientsHoldUpNobody) {
  // Four clients ask for status texts by the thousand and never read an answer; one reads its
  // answers a byte at a time; one pipelines thousands of small requests and reads them at the end.
  std::vector<std::unique_ptr<Peer>> hogs;
  for (int i = 0; i < 4; ++i) {
    hogs.push_back(std::make_unique<Peer>());
    hogs.back()->Pipeline(Op::Status, 2000, 1);
  }
  Peer slow;
  slow.Pipeline(Op::Status, 2000, 1);
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    char byte;
    while (!done && recv(slow.fd, &byte, 1, 0) == 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  Peer pipeliner;
  pipeliner.Pipeline(Op::CardCount, 2000);

  // Meanwhile an ordinary client gets every answer within its usual bound.
  Client client;
  ASSERT_TRUE(client.Connect(ServiceSocketPath()));
  int answered = 0;
  for (int i = 0; i < 100; ++i) {
    Answer answer;
    if (client.Call(RequestHeader{}, {}, answer) && answer.value == 2) ++answered;
  }
  EXPECT_EQ(answered, 100);
  std::vector<AnswerHeader> answers(2000);
  EXPECT_TRUE(ReceiveAll(pipeliner.fd, answers.data(), answers.size() * sizeof(AnswerHeader)));
  EXPECT_EQ(answers.back().value, 2u);
  // The clients that never read are gone in all but name: the service hangs up on them.
  for (const auto& hog : hogs) EXPECT_TRUE(HungUpWithin(hog->fd, Server::kStallLimit + kSlack));
  done = true;
  shutdown(slow.fd, SHUT_RDWR);
  trickle.join();
}

// A client that pipelines requests and never reads is held back by the service itself, not only by
// the socket: it stops reading that client's requests while a bounded amount of answers waits, so
// its memory does not grow with what the client asks.
TEST_F(ServiceFairnessTest, AnswersThatAClientNeverReadsAreQueuedOnlyToABound) {
  auto resident = [this] {
    std::ifstream status("/proc/" + std::to_string(service_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0L;
  };
  const long before = resident();
  Peer hog;
  ASSERT_TRUE(hog.connected);
  RequestHeader request;
  request.op = Op::Status;
  request.dw1 = 1;  // the whole status as JSON: kilobytes an answer
  const std::vector<RequestHeader> batch(64, request);
  // For less than the stall limit (after which the service would hang up anyway), as many
  // requests as the service takes.
  std::size_t sent = 0;
  const auto end = std::chrono::steady_clock::now() + Server::kStallLimit * 3 / 4;
  while (std::chrono::steady_clock::now() < end) {
    const ssize_t n = send(hog.fd, batch.data(), batch.size() * sizeof request, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  const long grown = resident() - before;
  EXPECT_LT(grown, 16 * 1024) << "KiB more after " << sent / sizeof request << " requests whose answers were never read";
}

TEST_F(ServiceFairnessTest, IdleClientsMakeRoomForANewOne) {
  std::vector<std::unique_ptr<Peer>> peers;
  for (std::size_t i = 0; i < kMaxClients; ++i) {
    peers.push_back(std::make_unique<Peer>());
    ASSERT_EQ(peers.back()->CardCount(), 2) << "client " << i;
  }
  // Every place is taken by a client that waits quietly: one more takes the place of the one that
  // has been quiet longest, instead of being hung up on; the number of clients stays bounded.
  Peer extra;
  EXPECT_EQ(extra.CardCount(), 2);
  EXPECT_TRUE(HungUpWithin(peers.front()->fd, std::chrono::milliseconds(kSlack)));
  EXPECT_FALSE(HungUpWithin(peers.back()->fd, std::chrono::milliseconds(0)));
  EXPECT_EQ(peers.back()->CardCount(), 2);
}

// A connection that brings no whole request (nothing at all, or half of one and then silence)
// is dropped after the idle limit; one that keeps asking stays.
TEST_F(ServiceFairnessTest, ConnectionsThatSendNoWholeRequestAreDropped) {
  Peer silent;
  Peer half;
  RequestHeader request;
  ASSERT_TRUE(SendAll(half.fd, &request, sizeof request / 2));
  Peer asking;
  const auto deadline = std::chrono::steady_clock::now() + Server::kIdleLimit + kSlack;
  bool silentGone = false, halfGone = false;
  while (std::chrono::steady_clock::now() < deadline && !(silentGone && halfGone)) {
    ASSERT_EQ(asking.CardCount(), 2);
    silentGone = silentGone || HungUpWithin(silent.fd, std::chrono::milliseconds(500));
    halfGone = halfGone || HungUpWithin(half.fd, std::chrono::milliseconds(0));
  }
  EXPECT_TRUE(silentGone);
  EXPECT_TRUE(halfGone);
  EXPECT_EQ(asking.CardCount(), 2);
}

TEST_F(ServiceFairnessTest, NoSpinningWhileNoConnectionCanBeAccepted) {
  // The service may hold one more descriptor than it has now: one client, then no more.
  rlimit limit{};
  ASSERT_EQ(prlimit(service_, RLIMIT_NOFILE, nullptr, &limit), 0);
  const rlimit saved = limit;
  limit.rlim_cur = static_cast<rlim_t>(OpenDescriptors(service_) + 1);
  ASSERT_EQ(prlimit(service_, RLIMIT_NOFILE, &limit, nullptr), 0);
  Peer first;
  ASSERT_EQ(first.CardCount(), 2);
  Peer waiting;  // in the listen queue; its accept fails
  RequestHeader request;
  ASSERT_TRUE(SendAll(waiting.fd, &request, sizeof request));

  const long before = ServiceTicks();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // A loop that spins on the connection it cannot take burns a whole processor (200 ticks in 2 s
  // on an idle machine); waiting burns next to nothing.
  EXPECT_LT(ServiceTicks() - before, 20);

  ASSERT_EQ(prlimit(service_, RLIMIT_NOFILE, &saved, nullptr), 0);
  AnswerHeader answer;
  EXPECT_TRUE(ReceiveAll(waiting.fd, &answer, sizeof answer));
  EXPECT_EQ(answer.value, 2u);
  EXPECT_EQ(first.CardCount(), 2);
}

}  // namespace
}  // namespace vcard::test
