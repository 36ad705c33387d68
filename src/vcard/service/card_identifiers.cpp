/*
 * Builds the card's registry enumeration keys from the PCI identifiers, as uppercase zero-padded
 * hex.
 */
#include "vcard/service/card_identifiers.h"

#include <cstdio>

namespace vcard {

std::string CardEnumKey() {
  char key[64];
  std::snprintf(key, sizeof key, "ENUM\\PCI\\VEN_%04X&DEV_%04X", kPciVendorId, kPciDeviceId);
  return key;
}

std::string CardRevisionKey(int revision) {
  char suffix[48];
  // The revision is printed as two decimal digits, so revision 2 gives "REV_02".
  std::snprintf(suffix, sizeof suffix, "&SUBSYS_%08X&REV_%02d", kPciSubsystemId, revision);
  return CardEnumKey() + suffix;
}

}  // namespace vcard
