// The receiving side of device-change broadcasts: one socket per process, served by its own
// thread, so a broadcast is answered even while the user interface thread is busy in a handler.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "host/win/broadcast.h"
#include "host/win/broadcast_wire.h"
#include "host/win/paths.h"
#include "host/win/show_request.h"

namespace win::host {

namespace {
using namespace broadcast;

std::mutex showMutex;
std::function<bool()>& showHandler() {
  static auto* handler = new std::function<bool()>;  // never destroyed: listeners outlive statics
  return *handler;
}

std::function<bool()> ShowHandler() {
  std::lock_guard lock(showMutex);
  return showHandler();
}

// How long a connected sender may take to send its frame before the listener gives up on it.
constexpr int kFrameTimeoutMs = 1000;

[[noreturn]] void ThrowErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

struct BroadcastListener::Impl {
  Handler handler;
  std::filesystem::path path;
  int listenFd = -1;
  int stopPipe[2] = {-1, -1};
  std::thread thread;

  void Run();
  void Serve(int fd);
  bool ReadFrame(int fd, Frame& frame);
  void CloseAll();
};

BroadcastListener::BroadcastListener(Handler handler) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->path = SocketDir() / SocketName(getpid());
  const std::string& path = impl_->path.native();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof(addr.sun_path)) throw std::system_error(ENAMETOOLONG, std::generic_category(), path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  // A file of this name is left from an earlier process that had our process id.
  unlink(path.c_str());
  impl_->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (impl_->listenFd < 0) ThrowErrno("socket");
  if (bind(impl_->listenFd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 ||
      chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || listen(impl_->listenFd, 16) != 0 ||
      pipe2(impl_->stopPipe, O_CLOEXEC) != 0) {
    int error = errno;
    impl_->CloseAll();
    throw std::system_error(error, std::generic_category(), "broadcast listener " + path);
  }
  impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
}

void SetShowRequestHandler(std::function<bool()> handler) {
  std::lock_guard lock(showMutex);
  showHandler() = std::move(handler);
}

BroadcastListener::~BroadcastListener() {
  char stop = 0;
  while (write(impl_->stopPipe[1], &stop, 1) < 0 && errno == EINTR) {
  }
  impl_->thread.join();
  impl_->CloseAll();
}

void BroadcastListener::Impl::CloseAll() {
  unlink(path.c_str());
  for (int fd : {listenFd, stopPipe[0], stopPipe[1]}) {
    if (fd >= 0) close(fd);
  }
}

void BroadcastListener::Impl::Run() {
  for (;;) {
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!fds[0].revents) continue;
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    Serve(fd);
    close(fd);
  }
}

void BroadcastListener::Impl::Serve(int fd) {
  // The socket is owner-only; the credentials check also covers the moment between bind and chmod.
  ucred peer{};
  socklen_t length = sizeof(peer);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || (peer.uid != geteuid() && peer.uid != 0)) {
    return;
  }
  Frame frame{};
  if (!ReadFrame(fd, frame)) return;
  if (frame.magic == kShowMagic) {
    bool shown = false;
    try {
      const std::function<bool()> show = ShowHandler();
      shown = show && show();
    } catch (...) {
      // As for a broadcast: the listener goes on; nothing was shown.
    }
    char answer = shown ? kShown : kNothingShown;
    send(fd, &answer, 1, MSG_NOSIGNAL);
    return;
  }
  bool refuse = false;
  try {
    refuse = handler(frame.event, frame.header);
  } catch (...) {
    // A failing handler must not end the listener; the broadcast counts as agreed.
  }
  char answer = refuse ? kDeny : kAgree;
  send(fd, &answer, 1, MSG_NOSIGNAL);
}

// Reads one whole, well-formed frame, waiting at most kFrameTimeoutMs and never past a stop.
bool BroadcastListener::Impl::ReadFrame(int fd, Frame& frame) {
  auto* bytes = reinterpret_cast<char*>(&frame);
  std::size_t got = 0;
  while (got < sizeof(frame)) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    int ready = poll(fds, 2, kFrameTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || fds[1].revents) return false;
    ssize_t n = recv(fd, bytes + got, sizeof(frame) - got, 0);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  if (frame.magic == kShowMagic) return true;
  return frame.magic == kFrameMagic && frame.header.dbcd_size == sizeof(DEV_BROADCAST_DEVNODE) &&
         frame.header.dbcd_devicetype == DBT_DEVTYP_DEVNODE;
}

}  // namespace win::host
