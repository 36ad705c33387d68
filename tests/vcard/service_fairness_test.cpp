// The card service serves every client in turn: clients that read their answers slowly or not at
// all, or pipeline heaps of requests, hold up nobody; the number of clients is bounded; and it
// does not spin when it cannot accept a connection.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
  done = true;
  shutdown(slow.fd, SHUT_RDWR);
  trickle.join();
}

TEST_F(ServiceFairnessTest, TheNumberOfClientsIsBounded) {
  std::vector<std::unique_ptr<Peer>> peers;
  for (std::size_t i = 0; i < kMaxClients; ++i) {
    peers.push_back(std::make_unique<Peer>());
    ASSERT_EQ(peers.back()->CardCount(), 2) << "client " << i;
  }
  // One more is hung up on at once rather than left waiting.
  Peer extra;
  EXPECT_EQ(extra.CardCount(), -1);
  // A place that comes free is taken by the next client.
  peers.pop_back();
  bool served = false;
  for (int attempt = 0; attempt < 50 && !served; ++attempt) {
    Peer next;
    served = next.CardCount() == 2;
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(served);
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
