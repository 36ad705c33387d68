/*
 * Starts a child program with posix_spawnp and wires its standard input and output to pipes,
 * closing the child's ends in the parent right after the spawn so that the parent holds only in_
 * and out_. ReadLine collects raw reads in pending_ and hands out whole lines. WaitForExit polls
 * waitpid and keeps the status in status_, which Stop and the destructor check so that a reaped
 * pid is never signalled. RunBounded combines these under one deadline, and EnvironmentWith builds
 * the list the constructor needs, since the child gets only the environment passed to it.
 */
#include "support/spawned_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

extern char** environ;

namespace zelto::test {
namespace {

// Milliseconds until `end`, negative once it has passed; callers treat zero or less as expired.
std::int64_t MsLeft(std::chrono::steady_clock::time_point end) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
}

}  // namespace

SpawnedProcess::SpawnedProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                               const std::string& stderrPath) {
  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  // O_CLOEXEC keeps every pipe end out of the child except the copies that dup2 places on
  // descriptors 0 and 1, which do not carry the flag.
  if (pipe2(inPipe, O_CLOEXEC) != 0) return;
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    close(inPipe[0]);
    close(inPipe[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  // An empty path sends standard error to /dev/null; "-" adds no open action, so the child keeps
  // the test's own standard error.
  const std::string errPath = stderrPath.empty() ? "/dev/null" : stderrPath;
  if (stderrPath != "-") {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  }
  // Its own process group, so that a Ctrl-C meant for the test does not reach it first and a
  // test's end by signal leaves nothing behind that the destructor would not end.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Process group 0 makes the child lead a new group whose id is its own pid, and the empty mask
  // starts it with no blocked signals, whatever the spawning thread blocks.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);

  std::vector<char*> args;
  // posix_spawnp takes non-const char pointers; the caller's strings stay alive across the call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  // On failure pid_ stays -1, so Started() is false and every descriptor member stays -1.
  const int spawned = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent must drop the child's ends, or ReadLine would never see the output end and the
  // child would never see its input end after CloseInput.
  close(inPipe[0]);
  close(outPipe[1]);
  if (spawned != 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    return;
  }
  pid_ = pid;
  in_ = inPipe[1];
  out_ = outPipe[0];
}

SpawnedProcess::~SpawnedProcess() {
  // Stop runs first so the program is ended and reaped while its pipes are still open; it returns
  // at once if the program never started or has already ended.
  Stop();
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
}

std::optional<std::string> SpawnedProcess::ReadLine(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Buffered whole lines are served before any read, so a single read bringing "a\nb\n" answers
    // two calls, and the second call does not poll.
    const auto newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    if (out_ < 0) return std::nullopt;
    const std::int64_t left = MsLeft(end);
    if (left <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    // After an interruption the wait restarts with the time left recomputed from `end`, so signals
    // never extend the bound.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[4096];
    const ssize_t got = read(out_, buffer, sizeof buffer);
    // Zero means the output has ended; with out_ at -1, later calls return only lines already
    // buffered, then nullopt.
    if (got <= 0) {
      close(out_);
      out_ = -1;
      continue;  // a last line without its newline is not a line
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

bool SpawnedProcess::WriteLine(const std::string& line) {
  if (in_ < 0) return false;
  const std::string text = line + "\n";
  // SIGPIPE is ignored for this write: a program that has ended makes it answer false instead of
  // ending the test binary.
  struct sigaction ignore{}, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  const ssize_t written = write(in_, text.data(), text.size());
  sigaction(SIGPIPE, &previous, nullptr);
  // A partial write counts as a failure, and the rest is not retried.
  return written == static_cast<ssize_t>(text.size());
}

void SpawnedProcess::CloseInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

std::optional<int> SpawnedProcess::WaitForExit(std::chrono::milliseconds limit) {
  // A reaped pid cannot be waited for again, so the stored status is returned on every later call.
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Example: exit(3) gives 3, and SIGKILL (9) gives 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    // waitpid answers 0 while the child runs; the loop then checks it again every 10 ms until the
    // limit passes.
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (MsLeft(end) <= 0) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void SpawnedProcess::Stop(std::chrono::milliseconds grace) {
  if (pid_ <= 0 || status_) return;
  kill(pid_, SIGTERM);
  if (WaitForExit(grace)) return;
  kill(pid_, SIGKILL);
  WaitForExit(std::chrono::seconds(10));
}

int RunBounded(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               std::chrono::milliseconds limit, std::string* output) {
  const auto end = std::chrono::steady_clock::now() + limit;
  SpawnedProcess program(argv, env);
  // A program that cannot start answers -1, the same as one that overruns.
  if (!program.Started()) return -1;
  // Closing input first lets a program that reads standard input to its end finish instead of
  // waiting forever.
  program.CloseInput();
  constexpr std::int64_t kStepMs = 50;
  for (;;) {
    const std::int64_t left = MsLeft(end);
    if (left <= 0) return -1;  // an overrun is ended by the destructor
    // Each read waits at most 50 ms so the exit check runs between reads; for example, with 30 ms
    // left the read waits only 30.
    if (const std::optional<std::string> line = program.ReadLine(std::chrono::milliseconds(std::min(left, kStepMs)))) {
      if (output) *output += *line + "\n";
      continue;
    }
    // Once the program has ended, what it wrote is taken; programs it started may hold its output
    // open for as long as they run, and are not waited for.
    if (const std::optional<int> status = program.WaitForExit(std::chrono::milliseconds(std::min(MsLeft(end), kStepMs)))) {
      // Lines written just before the end are collected, each within 10 ms, until none remain.
      while (const std::optional<std::string> line = program.ReadLine(std::chrono::milliseconds(10))) {
        if (output) *output += *line + "\n";
      }
      return *status;
    }
  }
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides,
                                         const std::vector<std::string>& removed) {
  std::vector<std::string> env;
  auto overridden = [&](const std::string& entry) {
    // The name keeps its '=', so "PATH=/bin" gives "PATH=", and an override "PATHX=..." does not
    // match it.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (const std::string& o : overrides) {
      if (o.compare(0, name.size(), name) == 0) return true;
    }
    for (const std::string& r : removed) {
      if (name == r + "=") return true;
    }
    return false;
  };
  for (char** e = environ; *e; ++e) {
    if (!overridden(*e)) env.emplace_back(*e);
  }
  // Overrides are appended after the kept entries.
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

}  // namespace zelto::test
