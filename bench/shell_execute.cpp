// Starting a trivial program through ShellExecuteExA and waiting for its end, against a bare
// posix_spawn + waitpid of the same program; prints both medians and their ratio.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "host/win/process.h"
#include "support/temp_host.h"

extern char** environ;

namespace {

using namespace win;

// A host folder whose system directory holds a copy of /bin/true as TRUE.EXE.
struct TrivialProgram {
  zelto::test::TempHost host;
  std::filesystem::path path = host.SystemDir() / "TRUE.EXE";
  TrivialProgram() {
    std::filesystem::create_directories(host.SystemDir());
    std::filesystem::copy_file("/bin/true", path);
  }
};

void BM_ShellExecuteEx(benchmark::State& state) {
  TrivialProgram program;
  for (auto _ : state) {
    SHELLEXECUTEINFOA info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = "true.exe";
    if (!ShellExecuteExA(&info) || WaitForSingleObject(info.hProcess, INFINITE) != WAIT_OBJECT_0) {
      state.SkipWithError("ShellExecuteExA failed");
      break;
    }
    CloseHandle(info.hProcess);
  }
}
BENCHMARK(BM_ShellExecuteEx)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void BM_PosixSpawn(benchmark::State& state) {
  TrivialProgram program;
  std::string path = program.path.string();
  char* argv[] = {path.data(), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("posix_spawn failed");
      break;
    }
    waitpid(pid, nullptr, 0);
  }
}
BENCHMARK(BM_PosixSpawn)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatio(argc, argv, "BM_ShellExecuteEx", "BM_PosixSpawn", "ShellExecuteExA / posix_spawn");
}
