#pragma once
// The machine beneath the session: the host folder and the card in it. A user's first start
// lays out a demo installation (the card's driver, its registry and configuration entries, the
// mixer manager's Run entries); every session start brings up the card's service, as the
// machine's boot loads the card's driver before anyone logs on.
#include <string>

namespace session {

// Why the host folder may not be used (another user's, writable by others, a link to such a
// folder, or none can be named), or empty when it may. A folder that is not there is no refusal:
// nothing was installed, and looking makes none.
std::string HostFolderRefusal();

// Whether the host folder holds an installation: its registry exists. A host that the user
// changed since (a driver removed, entries deleted) is still laid out and is left as it is.
bool HostLaidOut();

// The number of cards of a first layout: ZELTO_CARDS (1 to 4), else 1. A value out of range is
// reported in *warning and gives 1.
int FirstLayoutCards(std::string* warning);

// Lays out the demo installation with the card program ("vcard install"); empty text on
// success, else why not.
std::string LayOutHost(int cards);

// Whether the card's driver is installed: its module is in the system directory (the remover takes
// it away).
bool CardDriverInstalled();

// Brings the host's copies of the installed driver modules up to date after an upgrade ("vcard
// refresh": settings stay) and starts the card service ("vcard start", a no-op while it runs);
// empty text on success. Where the card's driver is not installed nothing is started: the card
// does not come up, as on a machine whose driver was removed.
std::string StartCardService();

}  // namespace session
