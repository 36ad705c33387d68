#pragma once
// The driver module's line to the card service: one connection per process, shared by every
// handle. It resolves the service's socket (and so looks at the host folder) only when it
// connects: on first use, after the connection broke (the service was restarted), and when the
// environment that names the host folder changed (tests switch it). A message costs one round
// trip and nothing else: no file-system call, no allocation.
//
// A hung service must not hang the caller, which is a program's user-interface thread. When no
// service listens, calls fail at once. When the service does not answer within the answer
// timeout, that call fails and the link backs off: every further call fails at once, without
// waiting, until the late answer comes (the service resumed: calls go through again by
// themselves) or the connection breaks; after the back-off with the answer still owed, the link
// drops the connection and tries a new one, which again waits at most the timeout.
#include <chrono>
#include <mutex>
#include <span>
#include <string>

#include "vcard/protocol/wire.h"

namespace vcard {

// How long the driver waits for an answer to a wave message (it runs on the caller's
// user-interface thread, which must keep answering), and for a configuration command (it runs in
// the DLL runner, and the service may write its saved state first).
inline constexpr int kMessageAnswerMs = 300;
inline constexpr int kConfigAnswerMs = 2000;
// How long calls fail at once after an answer did not come in time.
inline constexpr std::chrono::milliseconds kHungServiceBackOff{2000};

class ServiceLink {
 public:
  static ServiceLink& Instance();
  // False when the service cannot be reached: none listens, the connection broke twice, no
  // answer came in time, or the link is backing off after such a call.
  bool Call(const RequestHeader& request, std::span<const std::uint8_t> payload, Answer& answer);
  bool Call(const RequestHeader& request, Answer& answer) { return Call(request, {}, answer); }

 private:
  using Clock = std::chrono::steady_clock;

  // The environment variables that decide where the host folder, and so the socket, lies, as
  // they were when the link connected.
  class HostEnvironment {
   public:
    void Remember();
    bool Unchanged() const;

   private:
    std::string values_[4];
    bool set_[4] = {};
  };

  bool Connect();
  Client::Outcome Exchange(const RequestHeader& request, std::span<const std::uint8_t> payload, Answer& answer);

  std::mutex mutex_;
  Client client_{kMessageAnswerMs};
  HostEnvironment connectedFor_;
  Clock::time_point backOffUntil_{};  // while a call waited in vain: calls fail at once before it
};

}  // namespace vcard
