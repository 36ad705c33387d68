#pragma once
// A second start of a program asks the running one to show itself. The request travels on the
// running program's broadcast socket (broadcast_wire.h), answered by its listener's thread.
#include <sys/types.h>

#include <functional>

namespace win::host {

// How a show request ended.
enum class ShowAnswer {
  Shown,         // the program showed itself
  NothingShown,  // it runs, but has nothing to show
  NoAnswer,      // it did not answer within the time (it is still starting, or hangs)
  Gone,          // no such process
};

// Asks the program of process `pid` (a listener in this host's socket folder) to show itself;
// waits at most timeoutMs, also for a program that is still starting and not yet listening.
ShowAnswer RequestShow(pid_t pid, int timeoutMs);

// What this process does on a show request, on the listener's thread: true when it showed
// itself. Without a handler nothing is shown.
void SetShowRequestHandler(std::function<bool()> handler);

}  // namespace win::host
