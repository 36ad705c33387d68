#pragma once
// An upgrade of the installed programs reaching a host laid out before it. The driver modules that
// an installation copies into the host's system directory from beside the programs are brought up
// to the installed ones, as a new driver release's installer replaces its files. Only copies the
// host holds are replaced: a module never installed, or taken away by the remover, stays away.
// The registry, the profiles, the mixer's settings and the card's state stay as they are.
#include <string>
#include <vector>

namespace vcard {

struct RefreshResult {
  std::vector<std::string> replaced;  // the modules brought up to the installed ones
  std::vector<std::string> inUse;     // copies that a running program holds, left for a later start
};

// False with a message in *error when a copy or an installed module cannot be read or written;
// what was replaced before stays replaced.
bool RefreshDriverModules(RefreshResult& result, std::string* error);

}  // namespace vcard
