#pragma once
// What travels between a broadcast's sender and a listening process: one fixed frame each way
// over a Unix stream socket "bcast-<pid>.sock" in the socket folder.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/win/broadcast.h"

namespace win::host::broadcast {

constexpr std::uint32_t kFrameMagic = 0x31434244;  // "DBC1"
// A request to show the program (its second start asks the first): the same frame, whose event
// and header are zero.
constexpr std::uint32_t kShowMagic = 0x31574853;  // "SHW1"

struct Frame {
  std::uint32_t magic;
  std::uint32_t event;  // the WM_DEVICECHANGE wParam
  DEV_BROADCAST_DEVNODE header;
};
static_assert(sizeof(Frame) == 24);

// The answer: one byte. To a broadcast: agree or deny; to a show request: shown or nothing to show.
constexpr char kAgree = 0;
constexpr char kDeny = 1;
constexpr char kShown = 0;
constexpr char kNothingShown = 1;

inline std::string SocketName(pid_t pid) { return "bcast-" + std::to_string(pid) + ".sock"; }

// The listener's process id from a socket file name; none for other files.
inline std::optional<pid_t> PidOfSocketName(std::string_view name) {
  constexpr std::string_view prefix = "bcast-", suffix = ".sock";
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) {
    return std::nullopt;
  }
  std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (digits.size() > 9) return std::nullopt;
  pid_t pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

}  // namespace win::host::broadcast
