#include "support/host_programs.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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
  const std::string program = (BinDir() / name).string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int pipeEnds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output != nullptr) {
    if (pipe(pipeEnds) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  }
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output != nullptr) {
    close(pipeEnds[1]);
    if (spawned == 0) {
      char buffer[4096];
      for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output->append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
  }
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunningCardService::RunningCardService() : started_(RunProgram("vcard", {"start"}) == 0) {}

RunningCardService::~RunningCardService() {
  if (started_) RunProgram("vcard", {"stop"});
}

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
    if (std::filesystem::read_symlink(entry.path() / "exe", gone) != program) continue;
    std::ifstream environment(entry.path() / "environ", std::ios::binary);
    std::string variable;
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
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  pid_t pid = -1;
  ucred peer{};
  socklen_t size = sizeof peer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) {
    pid = peer.pid;
  }
  close(fd);
  return pid;
}

}  // namespace zelto::test
