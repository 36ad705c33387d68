#include "vcard/service/server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/win/paths.h"

namespace vcard {
namespace {

volatile sig_atomic_t stopSignal = 0;
void OnStopSignal(int) { stopSignal = 1; }

}  // namespace

struct Server::Client {
  int fd;
  std::vector<std::uint8_t> buffer;
};

Server::Server(CardService& service) : service_(service) {}

Server::~Server() {
  for (Client& client : clients_) close(client.fd);
  if (listenFd_ >= 0) {
    close(listenFd_);
    unlink(socketPath_.c_str());
  }
  if (lockFd_ >= 0) close(lockFd_);
}

bool Server::Listen(std::string* error) {
  const std::filesystem::path lockPath = win::host::RunDir() / "vcard.lock";
  lockFd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0 || flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    *error = "another card service is running for this host";
    return false;
  }
  socketPath_ = ServiceSocketPath();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath_.string().size() >= sizeof address.sun_path) {
    *error = "socket path too long: " + socketPath_.string();
    return false;
  }
  std::strcpy(address.sun_path, socketPath_.c_str());
  unlink(socketPath_.c_str());  // left by a service that died; the lock says none runs now
  listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The socket is created owner-only: only the host's own user talks to the card.
  mode_t oldMask = umask(0077);
  bool bound = listenFd_ >= 0 && bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  umask(oldMask);
  if (!bound || listen(listenFd_, 16) != 0) {
    *error = "cannot listen on " + socketPath_.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void Server::Accept() {
  int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  // A client that stops reading its answer is dropped rather than stalling everyone else.
  timeval timeout{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  clients_.push_back(Client{fd, {}});
}

bool Server::Serve(Client& client) {
  std::uint8_t chunk[4096];
  ssize_t got = recv(client.fd, chunk, sizeof chunk, MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  if (got <= 0) return false;
  client.buffer.insert(client.buffer.end(), chunk, chunk + got);
  while (client.buffer.size() >= sizeof(RequestHeader)) {
    RequestHeader request;
    std::memcpy(&request, client.buffer.data(), sizeof request);
    if (request.magic != kRequestMagic || request.payloadSize > kMaxPayload) return false;
    const std::size_t total = sizeof request + request.payloadSize;
    if (client.buffer.size() < total) break;
    std::vector<std::uint8_t> payload(client.buffer.begin() + sizeof request, client.buffer.begin() + total);
    client.buffer.erase(client.buffer.begin(), client.buffer.begin() + total);
    Answer answer = service_.Handle(request, payload);
    AnswerHeader head;
    head.result = answer.result;
    head.value = answer.value;
    head.payloadSize = static_cast<std::uint32_t>(answer.payload.size());
    if (!SendAll(client.fd, &head, sizeof head)) return false;
    if (!answer.payload.empty() && !SendAll(client.fd, answer.payload.data(), answer.payload.size())) return false;
    if (service_.ShutdownRequested()) return true;
  }
  return true;
}

void Server::Run(const std::function<void()>& onIdle) {
  struct sigaction action{};
  action.sa_handler = OnStopSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  while (!stopSignal && !service_.ShutdownRequested()) {
    std::vector<pollfd> fds{{listenFd_, POLLIN, 0}};
    for (const Client& client : clients_) fds.push_back({client.fd, POLLIN, 0});
    int ready = poll(fds.data(), fds.size(), service_.Dirty() ? 100 : 1000);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) {
      onIdle();
      continue;
    }
    for (std::size_t i = fds.size(); i-- > 1;) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (!Serve(clients_[i - 1])) {
        close(clients_[i - 1].fd);
        clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i - 1));
      }
      if (service_.ShutdownRequested()) break;
    }
    if (fds[0].revents & POLLIN) Accept();
    onIdle();
  }
}

}  // namespace vcard
