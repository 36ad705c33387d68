/*
 * Starts a project program with posix_spawn, then drives it over a Unix socket in the host folder
 * by writing one compact JSON object per line and reading replies line by line. Connect retries
 * until the program opens its socket or ends. Request sends, then polls and buffers bytes in
 * pending_ until a newline, so a reply split over reads, or followed by another, stays whole.
 * Running reaps the child without blocking and records its exit status, which the destructor,
 * Connect and the waits all check.
 */
#include "support/automated_program.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_host.h"

extern char** environ;

namespace zelto::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kReplyLimit = std::chrono::seconds(20);
constexpr auto kPollStep = std::chrono::milliseconds(10);

}  // namespace

AutomatedProgram::AutomatedProgram(const std::string& name, const std::filesystem::path& hostRoot,
                                   const std::vector<std::string>& environment,
                                   const std::vector<std::string>& arguments)
    : socketPath_(hostRoot / "automation.sock") {
  // The program's environment: the test's, but for what `environment` names anew, with the
  // channel's socket and, unless told otherwise, the headless platform.
  std::vector<std::string> env = environment;
  // Compares only the "NAME=" prefix, so "HOME=/x" matches any HOME entry. An entry with no '='
  // gives an empty prefix, which matches, so it is skipped. Earlier entries win, so `environment`
  // overrides the inherited ones.
  auto given = [&](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (const std::string& e : env) {
      if (e.compare(0, name.size(), name) == 0) return true;
    }
    return false;
  };
  env.push_back("ZELTO_AUTOMATION=" + socketPath_.string());
  if (!given("QT_QPA_PLATFORM=")) env.push_back("QT_QPA_PLATFORM=offscreen");
  for (char** e = environ; *e; ++e) {
    if (!given(*e)) env.push_back(*e);
  }
  std::vector<char*> envp;
  // envp points into env's strings, so env must not grow between here and posix_spawn.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string program = (BinDir() / name).string();
  std::vector<std::string> args = {program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The path is used as given, with no PATH search. On failure pid_ = -1 makes Running false, so
  // Connect gives up at once and the destructor kills nothing.
  if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
    pid_ = -1;
    ADD_FAILURE() << "cannot start " << program;
  }
}

AutomatedProgram::~AutomatedProgram() {
  // Closing the channel first, then SIGKILL and waitpid, leaves no zombie behind.
  if (socket_ >= 0) close(socket_);
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool AutomatedProgram::Running() {
  // Once exitStatus_ is set the pid is already reaped, so waitpid is not called on it again.
  if (pid_ < 0 || exitStatus_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    // A signal maps to 128 + its number, so SIGKILL (9) reads 137.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

// The program opens its channel once its application object exists; until then, try again.
bool AutomatedProgram::Connect() {
  if (socket_ >= 0) return true;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most size - 1 bytes; the zeroed struct supplies the terminator.
  std::strncpy(address.sun_path, socketPath_.c_str(), sizeof address.sun_path - 1);
  const auto deadline = Clock::now() + kStartLimit;
  // Stops early when the program has ended, so a crash does not cost the full 20 s.
  while (Clock::now() < deadline && Running()) {
    // Each try uses a new socket, because a socket whose connect failed is not reused.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      socket_ = fd;
      return true;
    }
    close(fd);
    std::this_thread::sleep_for(kPollStep);
  }
  return false;
}

QJsonObject AutomatedProgram::Request(const QJsonObject& request) {
  if (!Connect()) {
    ADD_FAILURE() << "no automation channel";
    return {};
  }
  const std::string line = QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString() + "\n";
  // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the test
  // binary. A short send counts as lost.
  if (send(socket_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
    ADD_FAILURE() << "channel lost sending " << line;
    return {};
  }
  const auto deadline = Clock::now() + kReplyLimit;
  std::size_t end;
  // pending_ may already hold a whole line from an earlier read, in which case nothing is read.
  while ((end = pending_.find('\n')) == std::string::npos) {
    // Recomputed on each pass, so all the reads together stay within kReplyLimit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{socket_, POLLIN, 0};
    char buffer[4096];
    ssize_t got = 0;
    // A timeout, a poll error and end of stream (recv 0) all count as no reply.
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0 || (got = recv(socket_, buffer, sizeof buffer, 0)) <= 0) {
      ADD_FAILURE() << "no reply to " << line;
      return {};
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
  const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(pending_.substr(0, end))).object();
  // Keeps whatever follows the newline for the next request.
  pending_.erase(0, end + 1);
  EXPECT_TRUE(reply.value("ok").toBool()) << line << " -> " << QJsonDocument(reply).toJson().toStdString();
  return reply;
}

QJsonArray AutomatedProgram::Windows() { return Request({{"op", "windows"}}).value("windows").toArray(); }

std::optional<QJsonObject> AutomatedProgram::WaitForMessageBox(const std::string& caption) {
  const auto deadline = Clock::now() + kReplyLimit;
  while (Clock::now() < deadline && Running()) {
    for (const QJsonValue& window : Windows()) {
      const QJsonObject w = window.toObject();
      // Only message boxes carry "buttons", which sets them apart from ordinary windows.
      if (w.contains("buttons") && w.value("caption").toString().toStdString() == caption) return w;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  return std::nullopt;
}

QJsonObject AutomatedProgram::Window(const QString& name) {
  for (const QJsonValue& window : Windows()) {
    if (window.toObject().value("name").toString() == name) return window.toObject();
  }
  return {};
}

void AutomatedProgram::Answer(const std::string& button) {
  Request({{"op", "answer"}, {"button", QString::fromStdString(button)}});
}

std::optional<int> AutomatedProgram::WaitForExit(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Running() && Clock::now() < deadline) std::this_thread::sleep_for(kPollStep);
  // Stays nullopt while the program still runs, or when it never started.
  return exitStatus_;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // done is tried before the deadline is checked, so a condition that already holds passes even
  // with a zero limit.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace zelto::test
