#pragma once
// What a removal must take away from a host laid out by the card's installer, and what it must
// leave: the entries of other products beside the card.
#include <string>

#include "host/win/registry.h"
#include "support/registry_probe.h"

namespace remover_test {

// Installs two cards with the other products and the mixer manager's settings file.
void InstallTwoCards();

using zelto::test::KeyExists;
using zelto::test::ReadValue;
bool WindowsFileExists(const std::string& windowsPath);

// Every registry key and value, ini section and entry, file and setup information file of the
// card is gone.
void ExpectCardRemoved();
// Nothing was removed: every entry of the card is still there (but for the driver file, which
// the program start deletes).
void ExpectCardUntouched();
// The entries of other products are all still there.
void ExpectOthersKept();

}  // namespace remover_test
