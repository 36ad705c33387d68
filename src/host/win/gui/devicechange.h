#pragma once
// Device-change broadcasts reach the windows: the process's broadcast listener hands each
// broadcast to the user-interface thread, which sends WM_DEVICECHANGE (wParam = the event, lParam =
// a pointer to the DEV_BROADCAST_DEVNODE header) to every top-level window of the process, hidden
// ones included, and the sender learns whether any window refused a query-remove. The listener
// waits a bounded time for the user-interface thread: a program stuck in a handler counts as
// agreeing, and the windows still get the message once the thread is free again.
#include <functional>
#include <vector>

#include "host/win/broadcast.h"
#include "host/win/gui/messages.h"

namespace win::host {

// How long the listener waits for the user-interface thread to deliver a broadcast. Shorter than
// the sender's own bound, so a slow program's late answer still counts when it comes in time.
constexpr int kDeliveryBoundMs = 2500;

// The process's top-level windows, asked on the user-interface thread at each broadcast.
using TopLevelWindowList = std::function<std::vector<HWND>()>;

// On the user-interface thread: sends WM_DEVICECHANGE to each window that still exists, in order.
// True when the event is a query-remove and some window answered BROADCAST_QUERY_DENY.
bool DeliverDeviceChange(const std::vector<HWND>& windows, WPARAM event, const DEV_BROADCAST_DEVNODE& header);

// From any other thread: has the user-interface thread deliver the broadcast to the windows that
// `windows` lists then, and waits at most boundMs for its answer (true = refused). Past the bound
// it answers false and the delivery still happens later.
bool DeliverOnUiThread(const TopLevelWindowList& windows, WPARAM event, const DEV_BROADCAST_DEVNODE& header,
                       int boundMs = kDeliveryBoundMs);

// From any other thread: has the user-interface thread show the program on a request from outside
// (ShowProgramOnRequest), waiting at most boundMs; true when it was shown in that time.
bool ShowOnUiThread(int boundMs = kDeliveryBoundMs);

// Listens for this process's broadcasts and show requests (its socket in the host's socket
// folder) while it lives.
class DeviceChangeDelivery {
 public:
  explicit DeviceChangeDelivery(TopLevelWindowList windows, int boundMs = kDeliveryBoundMs);

 private:
  BroadcastListener listener_;
};

// Starts the process's delivery, once; again when the host folder has changed since (each test
// has its own). False, with the reason on stderr, when the socket cannot be made: the program
// then runs without receiving broadcasts.
bool StartDeviceChangeDelivery(TopLevelWindowList windows);

}  // namespace win::host
