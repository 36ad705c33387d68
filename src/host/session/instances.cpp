#include "host/session/instances.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "host/win/files.h"
#include "host/win/paths.h"

namespace session {
namespace {

// The kernel's start time of a process, in clock ticks since boot (field 22 of /proc/PID/stat);
// none when there is no such process.
std::optional<unsigned long long> StartTimeOf(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[1024];
  const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (got <= 0) return std::nullopt;
  std::string_view stat(buffer, static_cast<std::size_t>(got));
  // The command name (field 2) is in parentheses and may hold blanks and parentheses itself.
  const std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  stat.remove_prefix(close + 1);
  // Field 3 (the state) follows the name; the start time is the 20th field from there.
  for (int field = 3; field <= 22; ++field) {
    while (!stat.empty() && stat.front() == ' ') stat.remove_prefix(1);
    const std::size_t end = std::min(stat.find(' '), stat.size());
    if (field == 22) {
      unsigned long long ticks = 0;
      const auto [ptr, error] = std::from_chars(stat.data(), stat.data() + end, ticks);
      if (error != std::errc() || ptr != stat.data() + end) return std::nullopt;
      return ticks;
    }
    stat.remove_prefix(end);
  }
  return std::nullopt;
}

// Seconds since boot (/proc/uptime); none when unknown.
std::optional<double> Uptime() {
  const int fd = ::open("/proc/uptime", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[64] = {};
  const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (got <= 0) return std::nullopt;
  return std::strtod(buffer, nullptr);
}

std::filesystem::path RecordOf(const std::string& key) { return win::host::RunDir() / ("running-" + key); }

// A record is "PID STARTTIME\n"; anything else reads as none.
std::optional<std::pair<pid_t, unsigned long long>> ReadRecord(const std::string& key) {
  // Never through a link planted in run/.
  const int fd = ::open(RecordOf(key).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  char buffer[64];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (got <= 0 || got == static_cast<ssize_t>(sizeof buffer)) return std::nullopt;
  std::string_view text(buffer, static_cast<std::size_t>(got));
  long long pid = 0;
  unsigned long long ticks = 0;
  auto [afterPid, e1] = std::from_chars(text.data(), text.data() + text.size(), pid);
  if (e1 != std::errc() || afterPid == text.data() + text.size() || *afterPid != ' ' || pid <= 0) return std::nullopt;
  auto [afterTicks, e2] = std::from_chars(afterPid + 1, text.data() + text.size(), ticks);
  if (e2 != std::errc() || std::string_view(afterTicks, text.data() + text.size() - afterTicks) != "\n") {
    return std::nullopt;
  }
  return std::make_pair(static_cast<pid_t>(pid), ticks);
}

}  // namespace

StartLock::StartLock() : lock_(win::host::RunDir() / "start.lock", LOCK_EX) {}

std::string InstanceKey(const std::filesystem::path& programFile) {
  std::string key = programFile.filename().string();
  for (char& c : key) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The key names a file of run/: nothing but plain characters.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
  }
  return key;
}

std::optional<pid_t> RunningInstance(const std::string& key) {
  const auto record = ReadRecord(key);
  if (!record) return std::nullopt;
  const auto started = StartTimeOf(record->first);
  if (!started || *started != record->second) return std::nullopt;
  return record->first;
}

int ShowWaitFor(pid_t pid) {
  const auto started = StartTimeOf(pid);
  const auto now = Uptime();
  if (!started || !now) return kShowWaitMs;
  const double ageMs = (*now - static_cast<double>(*started) / static_cast<double>(sysconf(_SC_CLK_TCK))) * 1000.0;
  return std::max(kShowAnswerMs, kShowWaitMs - static_cast<int>(std::max(0.0, ageMs)));
}

bool RecordInstance(const std::string& key, pid_t pid) {
  const auto started = StartTimeOf(pid);
  if (!started) return false;
  return win::host::WriteFileAtomically(RecordOf(key), std::to_string(pid) + " " + std::to_string(*started) + "\n");
}

}  // namespace session
