#pragma once
// Device-change broadcasts between processes. Every process with windows listens on its own
// socket in the socket folder (host::SocketDir(), files "bcast-<pid>.sock"). A broadcast goes to
// every listening process; each delivers it to its top-level windows as WM_DEVICECHANGE and
// answers whether any window refused (BROADCAST_QUERY_DENY). A process that does not answer within
// the timeout counts as agreeing, so a hung program never blocks a removal.
#include <functional>
#include <memory>

#include "host/win/types.h"

namespace win {

constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEQUERYREMOVE = 0x8001;
constexpr WPARAM DBT_DEVICEQUERYREMOVEFAILED = 0x8002;
constexpr WPARAM DBT_DEVICEREMOVEPENDING = 0x8003;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr DWORD DBT_DEVTYP_DEVNODE = 1;
constexpr LRESULT BROADCAST_QUERY_DENY = 0x424D5144;

struct DEV_BROADCAST_HDR {
  DWORD dbch_size;
  DWORD dbch_devicetype;
  DWORD dbch_reserved;
};
struct DEV_BROADCAST_DEVNODE {
  DWORD dbcd_size;
  DWORD dbcd_devicetype;  // DBT_DEVTYP_DEVNODE
  DWORD dbcd_reserved;
  DWORD dbcd_devnode;
};

namespace host {

constexpr int kBroadcastTimeoutMs = 3000;

// Sends one device-node broadcast to every listening process (not to the sender's own listener).
// Answers false when some window refused (only a query-remove can be refused), true otherwise.
bool BroadcastDeviceChange(WPARAM event, DWORD devnode, int timeoutMs = kBroadcastTimeoutMs);

// Listens for broadcasts on this process's socket. The handler runs on the listener's own thread
// and answers true to refuse; it must hand the broadcast to the user interface thread itself.
class BroadcastListener {
 public:
  using Handler = std::function<bool(WPARAM event, const DEV_BROADCAST_DEVNODE& header)>;
  explicit BroadcastListener(Handler handler);
  ~BroadcastListener();  // stops listening and removes the socket
  BroadcastListener(const BroadcastListener&) = delete;
  BroadcastListener& operator=(const BroadcastListener&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
}  // namespace win
