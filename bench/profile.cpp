// Profile files: a form-state load (parse once, read every key), the same through the
// profile-file call per key; 200 keys written through one TIniFile (kept in memory, one atomic
// replace at UpdateFile) and through the profile-file call per key (one replace each, as every
// TIniFile write was before); one atomic write of a 200-key file with fsync (file and folder) and
// without, to show what the fsyncs cost. After the table: the TIniFile write of 200 keys over one
// atomic write of the same file, medians of the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/win/files.h"
#include "host/win/paths.h"
#include "host/win/profile.h"
#include "ratio_reporter.h"
#include "support/temp_host.h"

namespace {

constexpr int kSections = 6;
constexpr int kKeysPerSection = 50;  // 300 keys in all

std::string SectionName(int s) { return "Analog Inputs setting " + std::to_string(s); }
std::string KeyName(int k) { return "chkControl" + std::to_string(k); }

void WriteSettingsFile(const char* name) {
  std::ofstream out(win::host::MapPath(name), std::ios::binary);
  for (int s = 0; s < kSections; ++s) {
    out << "[" << SectionName(s) << "]\r\n";
    for (int k = 0; k < kKeysPerSection; ++k) out << KeyName(k) << "=" << (k * 37 % 100) << "\r\n";
    out << "\r\n";
  }
}

void BM_IniFileParseAndReadAll(benchmark::State& state) {
  zelto::test::TempHost host;
  WriteSettingsFile("Zeltomix.ini");
  for (auto _ : state) {
    win::TIniFile ini("Zeltomix.ini");
    long sum = 0;
    for (int s = 0; s < kSections; ++s) {
      for (int k = 0; k < kKeysPerSection; ++k) sum += ini.ReadInteger(SectionName(s), KeyName(k), 0);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_IniFileParseAndReadAll)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

// Each call reads and parses the file, as the original platform's call does without its cache.
void BM_ProfileCallPerKeyReadAll(benchmark::State& state) {
  zelto::test::TempHost host;
  WriteSettingsFile("Zeltomix.ini");
  for (auto _ : state) {
    long sum = 0;
    for (int s = 0; s < kSections; ++s) {
      for (int k = 0; k < kKeysPerSection; ++k) {
        sum += win::GetPrivateProfileIntA(SectionName(s).c_str(), KeyName(k).c_str(), 0, "Zeltomix.ini");
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ProfileCallPerKeyReadAll)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// Every round changes every value, so every round writes.
void BM_IniFileWrite200Keys(benchmark::State& state) {
  zelto::test::TempHost host;
  int round = 0;
  for (auto _ : state) {
    win::TIniFile ini("Zeltomix.ini");
    for (int k = 0; k < 200; ++k) ini.WriteInteger("Analog Inputs", KeyName(k), k + round);
    ini.UpdateFile();
    ++round;
  }
}
BENCHMARK(BM_IniFileWrite200Keys)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ProfileCallPerKeyWrite200Keys(benchmark::State& state) {
  zelto::test::TempHost host;
  int round = 0;
  for (auto _ : state) {
    for (int k = 0; k < 200; ++k) {
      win::WritePrivateProfileStringA("Analog Inputs", KeyName(k).c_str(), std::to_string(k + round).c_str(),
                                      "Zeltomix.ini");
    }
    ++round;
  }
}
BENCHMARK(BM_ProfileCallPerKeyWrite200Keys)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

std::string FileOf200Keys() {
  std::string text = "[Analog Inputs]\r\n";
  for (int k = 0; k < 200; ++k) text += KeyName(k) + "=" + std::to_string(k) + "\r\n";
  return text;
}

// One write of a 200-key file: atomically with fsync (what UpdateFile does)...
void BM_AtomicWriteWithFsync(benchmark::State& state) {
  zelto::test::TempHost host;
  const std::string text = FileOf200Keys();
  const std::filesystem::path file = win::host::MapPath("Zeltomix.ini");
  for (auto _ : state) win::host::WriteFileAtomically(file, text);
}
BENCHMARK(BM_AtomicWriteWithFsync)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// ...and the same temporary-and-rename without the fsync, for comparison only.
void BM_RenameWithoutFsync(benchmark::State& state) {
  zelto::test::TempHost host;
  const std::string text = FileOf200Keys();
  const std::string file = win::host::MapPath("Zeltomix.ini").string();
  const std::string temporary = file + ".tmp";
  for (auto _ : state) {
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    benchmark::DoNotOptimize(::write(fd, text.data(), text.size()));
    ::close(fd);
    std::rename(temporary.c_str(), file.c_str());
  }
}
BENCHMARK(BM_RenameWithoutFsync)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatio(argc, argv, "BM_IniFileWrite200Keys", "BM_AtomicWriteWithFsync",
                             "TIniFile write of 200 keys / one atomic write of a 200-key file");
}
