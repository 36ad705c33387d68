#pragma once
// Lays out on the host what the card's installation leaves on a Windows 95 system: the driver's
// and the mixer manager's files in the system directory, the setup information files, the
// registry entries, the system.ini and control.ini entries. Beside them it writes entries of
// other products that share the system (another sound driver, another maker's ASIO driver,
// other control panel applets), which a removal of the card must leave alone.
#include <string>

namespace vcard {

struct InstallOptions {
  int cards = 1;                    // 1 to 4
  bool foreignEntries = true;       // entries of other products beside the card's
  bool mixerSettings = false;       // Zeltomix.ini, which the mixer manager writes on first use
};

// Installs; installing again with the same options changes nothing. False with a message in
// *error (when not null) for a card count out of range or any failure of the host.
bool Install(const InstallOptions& options, std::string* error);

}  // namespace vcard
