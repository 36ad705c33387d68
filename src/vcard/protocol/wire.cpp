#include "vcard/protocol/wire.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/win/paths.h"

namespace vcard {

std::filesystem::path ServiceSocketPath() { return win::host::SocketDir() / "vcard.sock"; }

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
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

Client::~Client() { Disconnect(); }

void Client::Disconnect() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool Client::Connect(const std::filesystem::path& socketPath) {
  Disconnect();
  path_ = socketPath;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socketPath.string();
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A Unix socket connect fails at once when nobody listens; the timeouts bound the exchange.
  timeval timeout{timeoutMs_ / 1000, (timeoutMs_ % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool Client::Call(const RequestHeader& request, const std::vector<std::uint8_t>& payload, Answer& answer) {
  if (fd_ < 0) return false;
  RequestHeader header = request;
  header.magic = kRequestMagic;
  header.payloadSize = static_cast<std::uint32_t>(payload.size());
  AnswerHeader head;
  bool ok = SendAll(fd_, &header, sizeof header) && (payload.empty() || SendAll(fd_, payload.data(), payload.size())) &&
            ReceiveAll(fd_, &head, sizeof head) && head.magic == kAnswerMagic && head.payloadSize <= kMaxPayload;
  if (ok) {
    answer.result = head.result;
    answer.value = head.value;
    answer.payload.resize(head.payloadSize);
    ok = head.payloadSize == 0 || ReceiveAll(fd_, answer.payload.data(), head.payloadSize);
  }
  if (!ok) Disconnect();
  return ok;
}

}  // namespace vcard
