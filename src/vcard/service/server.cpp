#include "vcard/service/server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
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
  std::vector<std::uint8_t> in;                        // received, not yet served
  std::vector<std::uint8_t> out;                       // answers not yet sent
  std::chrono::steady_clock::time_point lastProgress;  // of sending, while answers wait
  std::chrono::steady_clock::time_point lastRequest;   // of the last whole request, or of connecting
};

namespace {

using Clock = std::chrono::steady_clock;

// Beyond this much of unsent answers a client is not read from until it reads them.
constexpr std::size_t kMaxQueuedAnswers = 256 * 1024;
constexpr std::size_t kMaxRequest = sizeof(RequestHeader) + kMaxPayload;
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

// Whether a whole request waits in the client's buffer (or a bad one, which drops the client).
bool RequestWaiting(const std::vector<std::uint8_t>& in) {
  if (in.size() < sizeof(RequestHeader)) return false;
  RequestHeader request;
  std::memcpy(&request, in.data(), sizeof request);
  if (request.magic != kRequestMagic || request.payloadSize > kMaxPayload) return true;
  return in.size() >= sizeof request + request.payloadSize;
}

bool ReadyToServe(const std::vector<std::uint8_t>& in, const std::vector<std::uint8_t>& out) {
  return out.size() < kMaxQueuedAnswers && RequestWaiting(in);
}

// Nothing to serve and no answer waiting: the client owes the next request.
bool Quiet(const std::vector<std::uint8_t>& in, const std::vector<std::uint8_t>& out) {
  return out.empty() && !RequestWaiting(in);
}

}  // namespace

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
  lockFd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) {
    *error = "cannot open " + lockPath.string() + ": " + std::strerror(errno);
    return false;
  }
  if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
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
  listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
  int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) {
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      acceptPausedUntil_ = Clock::now() + kAcceptPause;
    }
    return;
  }
  // Idle connections must not lock everybody out: the quietest makes room. One client too many
  // among busy ones learns it at once (its connection ends) instead of waiting unanswered.
  if (clients_.size() >= kMaxClients && !DropLongestQuiet()) {
    close(fd);
    return;
  }
  const Clock::time_point now = Clock::now();
  clients_.push_back(Client{fd, {}, {}, now, now});
}

bool Server::DropLongestQuiet() {
  auto quietest = clients_.end();
  for (auto it = clients_.begin(); it != clients_.end(); ++it) {
    if (Quiet(it->in, it->out) && (quietest == clients_.end() || it->lastRequest < quietest->lastRequest)) quietest = it;
  }
  if (quietest == clients_.end()) return false;
  close(quietest->fd);
  clients_.erase(quietest);
  return true;
}

namespace {

// Bytes still in the client's socket: a request on its way, which the service (stopped or slow
// for a while) has not read yet, is no idleness.
bool BytesWaiting(int fd) {
  int waiting = 0;
  return ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0;
}

}  // namespace

void Server::DropIdle() {
  const Clock::time_point now = Clock::now();
  std::erase_if(clients_, [&](const Client& client) {
    if (!Quiet(client.in, client.out) || now - client.lastRequest < kIdleLimit || BytesWaiting(client.fd)) return false;
    close(client.fd);
    return true;
  });
}

bool Server::Receive(Client& client) {
  std::uint8_t chunk[4096];
  // Never more than one request's worth ahead: the rest waits in the socket.
  const std::size_t room = kMaxRequest > client.in.size() ? kMaxRequest - client.in.size() : 0;
  if (room == 0) return true;
  ssize_t got = recv(client.fd, chunk, std::min(room, sizeof chunk), MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
  if (got <= 0) return false;
  client.in.insert(client.in.end(), chunk, chunk + got);
  return true;
}

bool Server::ServeOne(Client& client) {
  if (!ReadyToServe(client.in, client.out)) return true;
  RequestHeader request;
  std::memcpy(&request, client.in.data(), sizeof request);
  if (request.magic != kRequestMagic || request.payloadSize > kMaxPayload) return false;
  const std::size_t total = sizeof request + request.payloadSize;
  client.lastRequest = Clock::now();
  std::vector<std::uint8_t> payload(client.in.begin() + sizeof request, client.in.begin() + total);
  client.in.erase(client.in.begin(), client.in.begin() + total);
  Answer answer = service_.Handle(request, payload);
  AnswerHeader head;
  head.result = answer.result;
  head.value = answer.value;
  head.payloadSize = static_cast<std::uint32_t>(answer.payload.size());
  if (client.out.empty()) client.lastProgress = Clock::now();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&head);
  client.out.insert(client.out.end(), bytes, bytes + sizeof head);
  client.out.insert(client.out.end(), answer.payload.begin(), answer.payload.end());
  return Flush(client);
}

bool Server::Flush(Client& client) {
  while (!client.out.empty()) {
    ssize_t sent = send(client.fd, client.out.data(), client.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (sent <= 0) return false;
    client.out.erase(client.out.begin(), client.out.begin() + sent);
    client.lastProgress = Clock::now();
  }
  // A client that reads none of its answers for too long is gone in all but name.
  return client.out.empty() || Clock::now() - client.lastProgress < kStallLimit;
}

void Server::Run(const std::function<void()>& onIdle) {
  struct sigaction action{};
  action.sa_handler = OnStopSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  while (!stopSignal && !service_.ShutdownRequested()) {
    DropIdle();
    const Clock::time_point now = Clock::now();
    // Watched also when every place is taken: one client too many is then hung up on at once.
    const bool accepting = now >= acceptPausedUntil_;
    bool work = false;
    std::vector<pollfd> fds{{accepting ? listenFd_ : -1, POLLIN, 0}};
    for (const Client& client : clients_) {
      short events = 0;
      if (client.in.size() < kMaxRequest && client.out.size() < kMaxQueuedAnswers) events |= POLLIN;
      if (!client.out.empty()) events |= POLLOUT;
      fds.push_back({client.fd, events, 0});
      work = work || ReadyToServe(client.in, client.out);
    }
    int timeout = work ? 0 : service_.Dirty() ? 100 : 1000;
    if (!accepting) {
      auto wait = std::chrono::ceil<std::chrono::milliseconds>(acceptPausedUntil_ - now).count();
      timeout = std::min<int>(timeout, static_cast<int>(std::max<long long>(wait, 0)));
    }
    // A quiet client is dropped when its idle time is up.
    for (const Client& client : clients_) {
      if (!Quiet(client.in, client.out)) continue;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(client.lastRequest + kIdleLimit - now).count();
      timeout = std::min<int>(timeout, static_cast<int>(std::max<long long>(left, 0)));
    }
    // Waiting answers are checked for a stall at least this often.
    if (std::any_of(clients_.begin(), clients_.end(), [](const Client& c) { return !c.out.empty(); })) {
      timeout = std::min(timeout, 100);
    }
    int ready = poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0 && !work) {
      for (std::size_t i = clients_.size(); i-- > 0;) {
        if (!Flush(clients_[i])) {
          close(clients_[i].fd);
          clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
      onIdle();
      continue;
    }
    // Every client in turn, at most one request each: nobody's queue holds up anybody else.
    std::vector<bool> drop(clients_.size(), false);
    for (std::size_t i = 0; i < clients_.size() && !service_.ShutdownRequested(); ++i) {
      Client& client = clients_[i];
      const short revents = ready > 0 ? fds[i + 1].revents : 0;
      bool ok = true;
      if (revents & (POLLERR | POLLNVAL)) ok = false;
      if (ok && (revents & POLLOUT)) ok = Flush(client);
      if (ok && (revents & (POLLIN | POLLHUP))) ok = Receive(client);
      if (ok) ok = ServeOne(client);
      if (ok && !(revents & POLLOUT)) ok = Flush(client);
      drop[i] = !ok;
    }
    for (std::size_t i = clients_.size(); i-- > 0;) {
      if (!drop[i]) continue;
      close(clients_[i].fd);
      clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (ready > 0 && (fds[0].revents & POLLIN)) Accept();
    onIdle();
  }
}

}  // namespace vcard
