/*
 * Runs the project's host programs from BinDir() with posix_spawn and reports their exit status,
 * optionally capturing standard output and error output through pipes. The shorter RunProgram
 * overloads pass null capture pointers to the four-argument form. RunningCardService starts the
 * card service with `vcard start` and stops it on destruction. ProgramProcesses scans /proc for
 * processes of one program that share this process's ZELTO_HOST, and CardServicePid asks the
 * kernel for the peer of a connection to the service's socket.
 */
#include "support/host_programs.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "host/win/paths.h"
#include "support/temp_host.h"

extern char** environ;

namespace zelto::test {

int RunProgram(const std::string& name, std::vector<std::string> args) { return RunProgram(name, std::move(args), nullptr); }

int RunProgram(const std::string& name, std::vector<std::string> args, std::string* output) {
  return RunProgram(name, std::move(args), output, nullptr);
}

// The program's full path is argv[0]. `args` is taken by value, so its strings give mutable char*
// that stay valid until the spawn.
int RunProgram(const std::string& name, std::vector<std::string> args, std::string* output, std::string* errors) {
  const std::string program = (BinDir() / name).string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // One pipe per stream asked for: {read end, write end, the program's descriptor, where it goes}.
  struct Stream {
    int ends[2];
    int target;
    std::string* text;
  } streams[] = {{{-1, -1}, STDOUT_FILENO, output}, {{-1, -1}, STDERR_FILENO, errors}};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (Stream& stream : streams) {
    if (stream.text == nullptr) continue;
    // With O_CLOEXEC, both pipe ends close in the child at exec. Only the dup2 copy onto the
    // target descriptor stays open there.
    if (pipe2(stream.ends, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, stream.ends[1], stream.target);
  }
  pid_t pid = -1;
  // The child inherits this process's environment, including ZELTO_HOST.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  std::vector<pollfd> open;
  for (Stream& stream : streams) {
    if (stream.text == nullptr) continue;
    // The parent's write end must be closed here, or read would never see end of file while the
    // parent still held a writer.
    close(stream.ends[1]);
    open.push_back({stream.ends[0], POLLIN, 0});
  }
  // Both streams are read as they come, so that a program filling one pipe never waits on us
  // while we wait on the other.
  while (spawned == 0 && !open.empty()) {
    if (poll(open.data(), open.size(), -1) < 0 && errno != EINTR) break;
    // Walking backwards lets entry i be erased without skipping an entry that has not yet been
    // checked.
    for (std::size_t i = open.size(); i-- > 0;) {
      if (open[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(open[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        for (Stream& stream : streams) {
          if (stream.ends[0] == open[i].fd) stream.text->append(buffer, static_cast<std::size_t>(got));
        }
      } else if (got == 0 || errno != EINTR) {
        close(open[i].fd);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  // Closes the read ends still open when the loop stopped early, after a failed spawn or a poll
  // error.
  for (const pollfd& left : open) close(left.fd);
  if (spawned != 0) return -1;
  int status = 0;
  // The wait comes only after both pipes are drained. A program ended by a signal answers -1.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// started_ is true only when `vcard start` exits with 0, and only then does the destructor run
// `vcard stop`.
RunningCardService::RunningCardService() : started_(RunProgram("vcard", {"start"}) == 0) {}

RunningCardService::~RunningCardService() {
  if (started_) RunProgram("vcard", {"stop"});
}

// A process matches when its /proc exe link equals BinDir()/name and its environment holds exactly
// "ZELTO_HOST=<this process's value>". When the variable is unset here, the entry looked for is
// "ZELTO_HOST=" with an empty value.
std::vector<pid_t> ProgramProcesses(const std::string& name) {
  const std::filesystem::path program = BinDir() / name;
  const char* host = std::getenv("ZELTO_HOST");
  const std::string hostEntry = std::string("ZELTO_HOST=") + (host ? host : "");
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    // A process that has exited, or whose link cannot be read, yields an empty path with the error
    // held in `gone`, and so it does not match.
    if (std::filesystem::read_symlink(entry.path() / "exe", gone) != program) continue;
    std::ifstream environment(entry.path() / "environ", std::ios::binary);
    std::string variable;
    // /proc/<pid>/environ separates its entries with NUL bytes.
    while (std::getline(environment, variable, '\0')) {
      if (variable == hostEntry) {
        found.push_back(static_cast<pid_t>(std::stol(pid)));
        break;
      }
    }
  }
  return found;
}

pid_t CardServicePid() {
  const std::string path = (win::host::SocketDir() / "vcard.sock").string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address is zeroed and at most size-1 bytes are copied, so sun_path stays terminated. A
  // longer path is cut short.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  pid_t pid = -1;
  ucred peer{};
  socklen_t size = sizeof peer;
  // SO_PEERCRED gives the credentials the kernel recorded for the other end of the connection,
  // including its pid.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) {
    pid = peer.pid;
  }
  close(fd);
  return pid;
}

}  // namespace zelto::test
