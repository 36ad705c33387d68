// The automation channel's socket: connections, request order, and the early answer of an action
// whose modal window is up.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "host/forms/automation.h"
#include "host/win/gui/messages.h"

namespace forms::host {
namespace {

// A request line longer than this is refused and its connection closed: nothing a client needs
// comes near it, and an endless line must not eat the program's memory.
constexpr qsizetype kMaxLine = 1 << 20;
// Nor may an endless stream of requests, or of answers that the client never reads: beyond these
// the connection is closed.
constexpr std::size_t kMaxWaitingLines = 1024;
constexpr qint64 kMaxUnsentAnswers = 16 << 20;
// How long the program's end waits for answers still on their way.
constexpr auto kFlushAtExit = std::chrono::milliseconds(1000);

struct Connection {
  QPointer<QLocalSocket> socket;
  QByteArray buffer;             // received, not yet a whole line
  std::deque<QByteArray> lines;  // whole requests waiting their turn
  bool busy = false;             // a request of this connection is running and not yet answered
};

// A request being handled; the innermost one is last.
struct Running {
  std::shared_ptr<Connection> connection;
  bool answered = false;
};

QByteArray Line(const QJsonObject& answer) { return QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n'; }

// The answer goes out as far as the socket takes it now; the rest waits in the socket's queue and
// leaves from the message loop, so a client that does not read never holds up the user interface.
// (The program's end sends what still waits: AutomationServer::FlushAnswers.)
void Write(Connection& c, const QJsonObject& answer) {
  if (!c.socket || c.socket->state() != QLocalSocket::ConnectedState) return;
  c.socket->write(Line(answer));
  c.socket->flush();
  if (c.socket->bytesToWrite() > kMaxUnsentAnswers) {
    c.lines.clear();
    c.socket->abort();
  }
}

// Same user (or root) on the other end. The socket file is owner-only already; this also covers
// a socket reached before its permissions were set.
bool PeerIsOwner(QLocalSocket* socket) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  int fd = static_cast<int>(socket->socketDescriptor());
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && (peer.uid == geteuid() || peer.uid == 0);
}

// True when some program accepts connections on the socket at `path`.
bool SomeoneListens(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
  close(fd);
  return answered;
}

}  // namespace

struct AutomationServer::Impl {
  QLocalServer server;
  std::string path;
  std::string error;
  std::vector<std::shared_ptr<Connection>> connections;
  std::vector<Running*> running;
  int modalKey = 0;

  bool Listen();
  void Accept();
  void Receive(const std::shared_ptr<Connection>& c);
  void Schedule(const std::shared_ptr<Connection>& c);
  void Next(const std::shared_ptr<Connection>& c);
  void ModalOpened();
};

bool AutomationServer::Impl::Listen() {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = path + " exists and is not a socket";
      return false;
    }
    if (SomeoneListens(path)) {
      error = path + " is in use by another program";
      return false;
    }
    unlink(path.c_str());
  }
  server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server.listen(QString::fromStdString(path))) {
    error = server.errorString().toStdString();
    return false;
  }
  if (chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0) {
    error = path + ": " + std::strerror(errno);
    server.close();
    return false;
  }
  return true;
}

void AutomationServer::Impl::Accept() {
  while (QLocalSocket* socket = server.nextPendingConnection()) {
    if (!PeerIsOwner(socket)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto c = std::make_shared<Connection>();
    c->socket = socket;
    connections.push_back(c);
    QObject::connect(socket, &QLocalSocket::readyRead, &server, [this, c] { Receive(c); });
    QObject::connect(socket, &QLocalSocket::disconnected, &server, [this, c] {
      std::erase(connections, c);
      c->lines.clear();
      if (c->socket) c->socket->deleteLater();
    });
  }
}

// Only collects lines: requests run from the queue, never inside readyRead, because Qt does not
// emit readyRead again while a slot of it is running, and a modal loop started by a request
// must keep receiving the next ones.
void AutomationServer::Impl::Receive(const std::shared_ptr<Connection>& c) {
  if (!c->socket) return;
  c->buffer += c->socket->readAll();
  for (qsizetype end = c->buffer.indexOf('\n'); end >= 0; end = c->buffer.indexOf('\n')) {
    QByteArray line = c->buffer.left(end);
    c->buffer.remove(0, end + 1);
    if (line.endsWith('\r')) line.chop(1);
    if (!line.trimmed().isEmpty()) c->lines.push_back(line);
  }
  const char* refusal = c->buffer.size() > kMaxLine           ? "request line too long"
                        : c->lines.size() > kMaxWaitingLines ? "too many requests waiting"
                                                             : nullptr;
  if (refusal != nullptr) {
    c->lines.clear();
    Write(*c, QJsonObject{{"ok", false}, {"error", refusal}});
    if (c->socket) c->socket->disconnectFromServer();
    return;
  }
  Schedule(c);
}

void AutomationServer::Impl::Schedule(const std::shared_ptr<Connection>& c) {
  if (c->busy || c->lines.empty()) return;
  QMetaObject::invokeMethod(&server, [this, c] { Next(c); }, Qt::QueuedConnection);
}

void AutomationServer::Impl::Next(const std::shared_ptr<Connection>& c) {
  if (c->busy || c->lines.empty()) return;
  QByteArray line = c->lines.front();
  c->lines.pop_front();
  c->busy = true;
  Running request{c};
  running.push_back(&request);
  QJsonObject answer = HandleAutomationRequest(line);
  std::erase(running, &request);
  if (request.answered) return;  // answered when its modal window came up
  Write(*c, answer);
  c->busy = false;
  Schedule(c);
}

// A modal window is up: the innermost request still waiting is the one that opened it.
void AutomationServer::Impl::ModalOpened() {
  for (auto it = running.rbegin(); it != running.rend(); ++it) {
    Running* r = *it;
    if (r->answered) continue;
    r->answered = true;
    Write(*r->connection, QJsonObject{{"ok", true}, {"modal", true}});
    r->connection->busy = false;
    Schedule(r->connection);
    return;
  }
}

AutomationServer::AutomationServer(const std::string& path) : impl_(std::make_unique<Impl>()) {
  win::host::EnsureUiThread();
  impl_->path = path;
  if (!impl_->Listen()) return;
  QObject::connect(&impl_->server, &QLocalServer::newConnection, &impl_->server, [impl = impl_.get()] { impl->Accept(); });
  impl_->modalKey = win::host::AddModalListener([impl = impl_.get()] { impl->ModalOpened(); });
}

AutomationServer::~AutomationServer() {
  if (impl_->modalKey != 0) win::host::RemoveModalListener(impl_->modalKey);
  // A copy: an aborted connection leaves the list through its disconnected handler.
  const std::vector<std::shared_ptr<Connection>> connections = impl_->connections;
  for (const auto& c : connections) {
    if (c->socket) c->socket->abort();
  }
  impl_->server.close();
}

bool AutomationServer::Listening() const { return impl_->server.isListening(); }

void AutomationServer::FlushAnswers(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // A copy: a connection that ends meanwhile leaves the list.
  const std::vector<std::shared_ptr<Connection>> connections = impl_->connections;
  for (const auto& c : connections) {
    while (c->socket && c->socket->state() == QLocalSocket::ConnectedState && c->socket->bytesToWrite() > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !c->socket->waitForBytesWritten(static_cast<int>(left.count()))) break;
    }
  }
}

const std::string& AutomationServer::Error() const { return impl_->error; }

bool StartAutomationFromEnvironment() {
  const char* path = std::getenv("ZELTO_AUTOMATION");
  if (path == nullptr || *path == 0) return true;
  // Lives as long as the program: the channel answers until the very end.
  static AutomationServer* server = nullptr;
  static std::string* socketPath = new std::string(path);
  if (server != nullptr) return server->Listening();
  server = new AutomationServer(path);
  if (!server->Listening()) {
    std::fprintf(stderr, "automation channel %s: %s\n", path, server->Error().c_str());
    return false;
  }
  // The answers still waiting leave before the program does; the socket goes with the program,
  // so that the next one finds no stale file.
  std::atexit([] {
    server->FlushAnswers(kFlushAtExit);
    unlink(socketPath->c_str());
  });
  return true;
}

}  // namespace forms::host
