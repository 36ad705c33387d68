#pragma once
// The card service's wire protocol: one request, one answer, over a Unix stream socket
// (host::SocketDir()/vcard.sock). Each is a fixed header of 32-bit words in host byte order,
// followed by payloadSize bytes. A peer that sends a bad magic or an oversized payload is
// disconnected; anything else that is wrong gets an answer with an error result.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vcard {

constexpr std::uint32_t kRequestMagic = 0x5A564331;  // "ZVC1"
constexpr std::uint32_t kAnswerMagic = 0x5A564341;   // "ZVCA"
constexpr std::uint32_t kMaxPayload = 64 * 1024;

enum class Op : std::uint32_t {
  CardCount = 1,  // answer value: cards present
  Open,           // direction, device (the driver's device number); payload: the format
                  // answer value: the handle token for Close and Message
  Close,          // direction, device = token
  Message,        // direction, device = token, message, dw1, dw2
  Config,         // message = configuration command code, dw1 = 16:16 data block
  Status,         // dw1 = 1 for JSON; answer payload: the text
  DevNode,        // device = physical card 0..3; answer value: its device node
  Unplug,         // device = physical card
  Plug,           // device = physical card
  SetStates,      // payload: five signed 32-bit states
  SetBusy,        // dw1 = 0 or 1
  Shutdown,
  Route,          // device = physical card, dw1 = output pair 0..4; payload: the route's text
                  // (output_routes.h)
  Routes,         // answer payload: every card's routes, a line per card
};

struct RequestHeader {
  std::uint32_t magic = kRequestMagic;
  Op op = Op::CardCount;
  std::uint32_t direction = 0;  // 0 in, 1 out
  std::uint32_t device = 0;
  std::uint32_t message = 0;
  std::uint32_t dw1 = 0;
  std::uint32_t dw2 = 0;
  std::uint32_t payloadSize = 0;
};

struct AnswerHeader {
  std::uint32_t magic = kAnswerMagic;
  std::uint32_t result = 0;  // an MMRESULT: 0 is success
  std::uint32_t value = 0;
  std::uint32_t payloadSize = 0;
};

struct Answer {
  std::uint32_t result = 0;
  std::uint32_t value = 0;
  std::vector<std::uint8_t> payload;
};

std::filesystem::path ServiceSocketPath();

// A connection to the card service. Every call is bounded: connecting fails at once when no
// service listens (and after the timeout when its queue of new connections is full), and an
// answer that does not begin within the timeout counts as failure.
class Client {
 public:
  explicit Client(int timeoutMs = 3000) : timeoutMs_(timeoutMs) {}
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // False when nothing listens at the path, or when connecting took the whole timeout
  // (ConnectTimedOut() tells the two apart).
  bool Connect(const std::filesystem::path& socketPath);
  bool ConnectTimedOut() const { return connectTimedOut_; }
  bool Connected() const { return fd_ >= 0; }
  const std::filesystem::path& Path() const { return path_; }
  void Disconnect();
  // How long an answer may take from now on; an open connection follows at once.
  void SetTimeout(int timeoutMs);

  enum class Outcome {
    Answered,  // the answer is in `answer`
    Broken,    // the connection broke or the peer spoke nonsense: it is closed, nothing is owed
    Owed,      // an answer is owed: this request's, which did not begin within the timeout, or
               // an earlier one's that has still not come (this request was then not sent)
  };
  // One request and its answer. While an answer is owed the connection stays open and nothing
  // waits: each exchange first looks, without waiting, whether the owed answer has come, drops
  // it, and only then sends; so a late answer is never taken for a later request's.
  Outcome Exchange(const RequestHeader& request, std::span<const std::uint8_t> payload, Answer& answer);
  bool AnswerOwed() const { return answerOwed_; }
  // Exchange for a one-off client: false when no whole answer came back in time, and the
  // connection is then closed.
  bool Call(const RequestHeader& request, std::span<const std::uint8_t> payload, Answer& answer);

 private:
  // Reads and drops the owed answer if it has come; false while it has not.
  bool SettleOwedAnswer();
  Outcome Fail(Outcome outcome);

  int fd_ = -1;
  int timeoutMs_;
  bool answerOwed_ = false;
  bool connectTimedOut_ = false;
  std::filesystem::path path_;
};

// Blocking socket helpers shared with the service; false on error, end of stream or timeout.
bool SendAll(int fd, const void* data, std::size_t size);
bool ReceiveAll(int fd, void* data, std::size_t size);

}  // namespace vcard
