#pragma once
// A program that a test starts in the background and ends by its process id: standard input and
// output through pipes (lines, read with a bound), standard error into a file. The destructor
// ends it (SIGTERM, then SIGKILL after a bound) and reaps it, also when the test failed.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zelto::test {

class SpawnedProcess {
 public:
  // Starts argv[0] (a path, or a name looked up in PATH) with exactly the environment `env`
  // ("NAME=value" each). Standard error goes to `stderrPath` (appended), to /dev/null when empty,
  // or stays the test's own with "-".
  SpawnedProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& stderrPath = {});
  ~SpawnedProcess();
  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // The next line of standard output (without its newline); nullopt when the time ran out or the
  // output ended first.
  std::optional<std::string> ReadLine(std::chrono::milliseconds limit);
  // Writes one line to standard input; false when the program no longer reads it.
  bool WriteLine(const std::string& line);
  // Closes standard input (a program that reads it to its end then ends by itself).
  void CloseInput();
  // The exit status once the program has ended within `limit` (128 + signal when a signal ended
  // it); nullopt while it still runs.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit);
  // Ends the program: SIGTERM, and SIGKILL when it has not ended within `grace`. Reaps it.
  void Stop(std::chrono::milliseconds grace = std::chrono::seconds(3));

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string pending_;
  std::optional<int> status_;
};

// Runs a program to its end within `limit` (killed by its process id when it overruns); answers
// its exit status, or -1 when it could not start or overran. Its standard output lands in *output.
int RunBounded(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               std::chrono::milliseconds limit, std::string* output = nullptr);

// The current environment with `overrides` ("NAME=value") put in place of same-named entries and
// the variables named in `removed` left out.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides,
                                         const std::vector<std::string>& removed = {});

}  // namespace zelto::test
