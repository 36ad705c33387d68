/*
 * Lets a test talk to the automation channel over a Unix stream socket and run the example program
 * as a child process. AutomationClient connects with retries, writes newline-terminated requests
 * and splits the incoming byte stream into answer lines through buffer_, which Ask and AskLine
 * parse as JSON objects. DemoProcess starts controls_demo with the channel's socket path and the
 * offscreen Qt platform put into a copy of the test's environment, and reaps the child when it
 * ends. Each wait is a loop of short slices against a steady-clock deadline, and an optional pump
 * callback runs in every slice so that a server in the same thread keeps making progress.
 */
#include "automation_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonDocument>

#include <cstring>
#include <stdexcept>
#include <thread>

#include "support/temp_host.h"

// The process environment, which DemoProcess copies so the demo inherits the test's variables.
extern char** environ;

namespace zelto::test {
namespace {

using Clock = std::chrono::steady_clock;

// A short wait between polls, so that an in-process server's loop gets turned in between.
constexpr int kSliceMs = 5;

}  // namespace

AutomationClient::~AutomationClient() {
  if (fd_ >= 0) close(fd_);
}

bool AutomationClient::Connect(const std::filesystem::path& path, std::chrono::milliseconds bound,
                               const std::function<void()>& pump) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, so a path exactly as long as the array is refused
  // before any try.
  if (path.native().size() >= sizeof(addr.sun_path)) return false;
  std::strcpy(addr.sun_path, path.c_str());
  auto end = Clock::now() + bound;
  while (Clock::now() < end) {
    // A fresh socket for each try; a socket whose connect failed is closed below and not reused.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Succeeds once the server listens; from here the client owns the descriptor until its
    // destructor.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0) {
      fd_ = fd;
      return true;
    }
    close(fd);
    // The pump runs before the pause so that a server in this thread can reach its listen and
    // accept.
    if (pump) pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
  }
  return false;
}

void AutomationClient::SendLine(const std::string& line) {
  std::string data = line + "\n";
  size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error here instead of a SIGPIPE that would end the
    // test process; a short send resumes where it stopped.
    ssize_t n = send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("automation socket closed while sending");
    sent += static_cast<size_t>(n);
  }
}

std::optional<std::string> AutomationClient::ReadLine(std::chrono::milliseconds bound,
                                                       const std::function<void()>& pump) {
  auto end = Clock::now() + bound;
  for (;;) {
    // Buffered lines come first, even after closed_ is set, so answers sent before the server
    // closed are still handed out one by one.
    if (size_t nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    // The deadline is checked only after the buffer, so a complete line already received is
    // returned even with a zero bound.
    if (closed_ || Clock::now() > end) return std::nullopt;
    if (pump) pump();
    pollfd p{fd_, POLLIN, 0};
    // With a pump, poll does not block and the loop sleeps 1 ms so the pump turns often; without
    // one, each poll waits up to one 5 ms slice.
    if (poll(&p, 1, pump ? 0 : kSliceMs) <= 0) {
      if (pump) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    char chunk[4096];
    ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    // Zero is an orderly close and a negative count an error; both mark the connection closed, and
    // the loop goes round to hand out what is still buffered.
    if (n <= 0) {
      closed_ = true;
      continue;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

QJsonObject AutomationClient::AskLine(const std::string& line, const std::function<void()>& pump) {
  SendLine(line);
  auto answer = ReadLine(std::chrono::seconds(10), pump);
  // No answer gives an empty object, so value("ok").toBool() reads false.
  if (!answer) return {};
  return QJsonDocument::fromJson(QByteArray::fromStdString(*answer)).object();
}

QJsonObject AutomationClient::Ask(const QJsonObject& request, const std::function<void()>& pump) {
  // Compact JSON has no line breaks, so the request stays one line on the channel.
  return AskLine(QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString(), pump);
}

DemoProcess::DemoProcess(const std::filesystem::path& folder, const std::vector<std::string>& args)
    : socket_(folder / "automation.sock") {
  std::string program = (BinDir() / "controls_demo").string();
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv and envp point into argStrings and envStrings, which stay alive until posix_spawn has
  // returned.
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The test's own environment (host folder, runtime folder) with the channel and headless Qt.
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    // Inherited values of these two are dropped so that the ones appended below are the only ones
    // the demo sees.
    if (entry.starts_with("ZELTO_AUTOMATION=") || entry.starts_with("QT_QPA_PLATFORM=")) continue;
    envStrings.push_back(entry);
  }
  envStrings.push_back("ZELTO_AUTOMATION=" + socket_.string());
  envStrings.push_back("QT_QPA_PLATFORM=offscreen");
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
    throw std::runtime_error("cannot start " + program);
  }
}

DemoProcess::~DemoProcess() {
  // A zero bound checks once; if the demo already ended, Wait reaps it and sets pid_ to -1, and
  // nothing is killed.
  if (pid_ > 0 && !Wait(std::chrono::milliseconds(0))) {
    kill(pid_, SIGKILL);
    // Reaping after SIGKILL leaves no zombie behind the test.
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> DemoProcess::Wait(std::chrono::milliseconds bound) {
  auto end = Clock::now() + bound;
  for (;;) {
    int status = 0;
    pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      pid_ = -1;
      // A death by signal is reported as 128 plus the signal number, as shells do: SIGKILL (9)
      // gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
  }
}

bool AutomationClient::HungUp() const {
  if (fd_ < 0) return true;
  // POLLRDHUP reports the peer's shutdown without reading, so answers still unread in the socket
  // do not hide it; POLLHUP counts as a hang-up too.
  pollfd p{fd_, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP)) != 0;
}

}  // namespace zelto::test
