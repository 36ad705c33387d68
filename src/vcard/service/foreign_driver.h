#pragma once
// Installs another maker's wave driver (VSound.DRV, built beside the vcard program) with a number
// of record and playback devices, so that programs looking for the card meet devices that are not
// the card's. Installed before the card, its devices come first.
#include <string>

namespace vcard {

bool InstallForeignDriver(int devices, std::string* error);

}  // namespace vcard
