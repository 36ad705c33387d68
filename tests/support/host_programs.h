#pragma once
// The project's host programs (vcard, ...) run from tests on the test's host folder.
#include <string>
#include <vector>

#include <sys/types.h>

namespace zelto::test {

// Runs build/bin/<name> with the arguments to its end; answers its exit status (-1 when it could
// not start or did not end normally).
int RunProgram(const std::string& name, std::vector<std::string> args);
// The same, with the program's standard output in *output.
int RunProgram(const std::string& name, std::vector<std::string> args, std::string* output);
// The same, with its standard output and its error output each in a text of its own (either may
// be null: that stream is left to this process's).
int RunProgram(const std::string& name, std::vector<std::string> args, std::string* output, std::string* errors);

// The card service, running in the background for the lifetime of the object (`vcard start`,
// `vcard stop`).
class RunningCardService {
 public:
  RunningCardService();
  ~RunningCardService();
  RunningCardService(const RunningCardService&) = delete;
  RunningCardService& operator=(const RunningCardService&) = delete;
  bool Started() const { return started_; }

 private:
  bool started_;
};

// The running processes of build/bin/<name> on this test's host folder (their ZELTO_HOST is the
// test's), found in /proc.
std::vector<pid_t> ProgramProcesses(const std::string& name);

// The card service's process, as the kernel names the peer of a connection to its socket; -1 when
// nothing answers there.
pid_t CardServicePid();

}  // namespace zelto::test
