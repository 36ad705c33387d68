#pragma once
// The card service's wire protocol: one request, one answer, over a Unix stream socket
// (host::SocketDir()/vcard.sock). Each is a fixed header of 32-bit words in host byte order,
// followed by payloadSize bytes. A peer that sends a bad magic or an oversized payload is
// disconnected; anything else that is wrong gets an answer with an error result.
#include <cstdint>
#include <filesystem>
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
// service listens, and an answer that takes longer than the timeout counts as failure (the
// connection is then dropped, so a late answer can never be taken for the next one).
class Client {
 public:
  explicit Client(int timeoutMs = 3000) : timeoutMs_(timeoutMs) {}
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool Connect(const std::filesystem::path& socketPath);
  bool Connected() const { return fd_ >= 0; }
  const std::filesystem::path& Path() const { return path_; }
  void Disconnect();
  // False when the request could not be sent or no whole answer came back.
  bool Call(const RequestHeader& request, const std::vector<std::uint8_t>& payload, Answer& answer);

 private:
  int fd_ = -1;
  int timeoutMs_;
  std::filesystem::path path_;
};

// Blocking socket helpers shared with the service; false on error, end of stream or timeout.
bool SendAll(int fd, const void* data, std::size_t size);
bool ReceiveAll(int fd, void* data, std::size_t size);

}  // namespace vcard
