#include "support/host_programs.h"

#include <spawn.h>
#include <sys/wait.h>

#include "support/temp_host.h"

extern char** environ;

namespace zelto::test {

int RunProgram(const std::string& name, std::vector<std::string> args) {
  const std::string program = (BinDir() / name).string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunningCardService::RunningCardService() : started_(RunProgram("vcard", {"start"}) == 0) {}

RunningCardService::~RunningCardService() {
  if (started_) RunProgram("vcard", {"stop"});
}

}  // namespace zelto::test
