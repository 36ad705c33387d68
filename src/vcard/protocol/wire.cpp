/*
 * Carries requests to the card service over a Unix stream socket and reads their answers. The
 * Client puts receive and send timeouts on its socket at connect and whenever the timeout changes,
 * so each blocking step is bounded. Exchange sends header then payload, then reads the answer
 * head. A head that does not begin in time marks an answer owed, and each later Exchange drains it
 * before sending, which keeps answers matched to their requests.
 */
#include "vcard/protocol/wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/win/paths.h"

namespace vcard {

// The folder is asked for at each call, so the path follows whatever decides it at that moment.
std::filesystem::path ServiceSocketPath() { return win::host::SocketDir() / "vcard.sock"; }

// MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; a timeout or error can
// leave part of the data already sent.
bool SendAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool ReceiveAll(int fd, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    ssize_t got = recv(fd, bytes, size, 0);
    if (got < 0 && errno == EINTR) continue;
    // Zero is the peer closing the stream; a receive timeout also ends here, as -1.
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

namespace {

void ApplyTimeout(int fd, int timeoutMs) {
  // Splits milliseconds into seconds and microseconds: 300 gives {0, 300000}, 2000 gives {2, 0}.
  const timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// Like ReceiveAll, but tells a timeout before the first byte (nothing came: an answer may still
// come) from a broken or short read.
enum class Received { All, NothingYet, Broken };
Received ReceiveAnswerHead(int fd, AnswerHeader& head) {
  char* bytes = reinterpret_cast<char*>(&head);
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = recv(fd, bytes + got, sizeof head - got, 0);
    if (n < 0 && errno == EINTR) continue;
    // Only a timeout before any byte means nothing yet; after part of a header the stream is out
    // of step, so it counts as broken.
    if (n < 0 && got == 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Received::NothingYet;
    if (n <= 0) return Received::Broken;
    got += static_cast<std::size_t>(n);
  }
  // A wrong magic or an oversized payload counts as broken; this also caps what Exchange resizes
  // the answer payload to.
  return head.magic == kAnswerMagic && head.payloadSize <= kMaxPayload ? Received::All : Received::Broken;
}

// Drops the bytes in 512-byte pieces, so an owed answer's payload leaves the stream without a
// buffer of its size.
bool Discard(int fd, std::size_t size) {
  char sink[512];
  while (size > 0) {
    const std::size_t part = std::min(size, sizeof sink);
    if (!ReceiveAll(fd, sink, part)) return false;
    size -= part;
  }
  return true;
}

}  // namespace

Client::~Client() { Disconnect(); }

void Client::Disconnect() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  // A closed connection owes nothing; a new one starts clean.
  answerOwed_ = false;
}

void Client::SetTimeout(int timeoutMs) {
  // Skips the setsockopt calls when unchanged, so a per-call SetTimeout costs nothing while the
  // kind of request stays the same.
  if (timeoutMs == timeoutMs_) return;
  timeoutMs_ = timeoutMs;
  // Without an open socket the value waits for Connect, which applies it.
  if (fd_ >= 0) ApplyTimeout(fd_, timeoutMs_);
}

bool Client::Connect(const std::filesystem::path& socketPath) {
  Disconnect();
  connectTimedOut_ = false;
  path_ = socketPath;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& path = socketPath.native();
  // sun_path must hold the path and its terminating zero; a longer path fails without a socket.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A Unix socket connect fails at once when nobody listens, and waits (for the send timeout)
  // only while the listener's queue is full; the timeouts bound the exchange.
  ApplyTimeout(fd, timeoutMs_);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // Only a would-block error marks a timeout; a refused or missing socket leaves the flag false.
    connectTimedOut_ = errno == EAGAIN || errno == EWOULDBLOCK;
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

Client::Outcome Client::Fail(Outcome outcome) {
  // Owed keeps the connection open so the late answer can still be settled.
  if (outcome == Outcome::Broken) Disconnect();
  return outcome;
}

bool Client::SettleOwedAnswer() {
  pollfd ready{fd_, POLLIN, 0};
  // A zero poll timeout: nothing readable means the answer is still owed and no time is spent.
  if (poll(&ready, 1, 0) <= 0) return false;
  // It has come, or the connection ended: read the whole answer and drop it.
  AnswerHeader head;
  if (ReceiveAnswerHead(fd_, head) != Received::All || !Discard(fd_, head.payloadSize)) {
    Disconnect();
    return false;
  }
  answerOwed_ = false;
  return true;
}

Client::Outcome Client::Exchange(const RequestHeader& request, std::span<const std::uint8_t> payload, Answer& answer) {
  if (fd_ < 0) return Outcome::Broken;
  // The request is not sent while the old answer is owed; if settling closed the connection, the
  // outcome is Broken.
  if (answerOwed_ && !SettleOwedAnswer()) return fd_ < 0 ? Outcome::Broken : Outcome::Owed;
  RequestHeader header = request;
  header.magic = kRequestMagic;
  header.payloadSize = static_cast<std::uint32_t>(payload.size());
  // A request sent only in part would leave the stream out of step: the connection goes.
  if (!SendAll(fd_, &header, sizeof header) || (!payload.empty() && !SendAll(fd_, payload.data(), payload.size()))) {
    return Fail(Outcome::Broken);
  }
  AnswerHeader head;
  switch (ReceiveAnswerHead(fd_, head)) {
    // The request went out but no byte of its answer came in time; the connection stays for a
    // later settle.
    case Received::NothingYet: answerOwed_ = true; return Outcome::Owed;
    case Received::Broken: return Fail(Outcome::Broken);
    case Received::All: break;
  }
  answer.result = head.result;
  answer.value = head.value;
  answer.payload.resize(head.payloadSize);
  // A payload cut short leaves the stream out of step; result and value are already overwritten.
  if (head.payloadSize != 0 && !ReceiveAll(fd_, answer.payload.data(), head.payloadSize)) return Fail(Outcome::Broken);
  return Outcome::Answered;
}

bool Client::Call(const RequestHeader& request, std::span<const std::uint8_t> payload, Answer& answer) {
  const Outcome outcome = Exchange(request, payload, answer);
  // A one-off client has no later exchange to settle the owed answer, so the connection goes.
  if (outcome == Outcome::Owed) Disconnect();
  return outcome == Outcome::Answered;
}

}  // namespace vcard
