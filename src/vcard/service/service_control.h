#pragma once
// The `vcard` tool's side of the card service: starting it in the background, stopping it, and
// one request at a time to it.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "vcard/protocol/wire.h"

namespace vcard {

// True when a card service answers for this host folder.
bool ServiceRunning();
// Starts `vcard serve` in the background (output to run/vcard.log) and returns once it answers;
// false with a message when it did not come up within the time limit.
bool StartService(std::string* error);
// Asks the service to end and waits until it has (state saved, files released).
bool StopService(std::string* error);
// Waits at most `bound` until no process holds the driver's module in the host's system directory
// (a program that loaded it keeps it in use), or until every process of `letting` (the programs
// asked to let the cards go) has ended; true when in the end no process holds the module, or there
// is no module.
bool WaitUntilDriverFree(std::chrono::milliseconds bound, const std::vector<pid_t>& letting);
// One request; false with a message when no service answers.
bool Request(const RequestHeader& request, const std::vector<std::uint8_t>& payload, Answer& answer,
             std::string* error);

}  // namespace vcard
