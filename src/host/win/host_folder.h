#pragma once
// Every program trusts what lies in the host folder and in run/ (the registry, sockets, locks, the
// shared heap), so both must be the user's own: a folder that another user owns or may write to is
// refused, never used, and there is no shared fallback (without ZELTO_HOST, XDG_DATA_HOME, HOME
// and a home in the user database there is no host folder). HostRoot, RunDir and the other calls
// of paths.h that reach the folder raise HostFolderRefused on such a folder.
#include <stdexcept>
#include <string>

namespace win::host {

// The host folder or run/ cannot be trusted or made; the message names the folder and why.
class HostFolderRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why the host folder cannot be used, or empty when it can; programs ask it first and end with
// the message instead of running on a folder they must not trust.
std::string HostFolderProblem();

}  // namespace win::host
