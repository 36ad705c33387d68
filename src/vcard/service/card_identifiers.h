#pragma once
// The card's identifiers as its installation records them in the registry. The driver remover
// keeps its own copies (it links nothing of the virtual card); a remover test installs and
// removes a card to prove that both agree.
#include <cstdint>
#include <string>

namespace vcard {

constexpr std::uint16_t kPciVendorId = 0x5A4C;
constexpr std::uint16_t kPciDeviceId = 0x0001;
// Subsystem identifier: subsystem (high word) and subsystem vendor (low word).
constexpr std::uint32_t kPciSubsystemId = 0x00015A4C;
// Class identifier of the card's ASIO driver, without braces.
constexpr const char* kAsioClassId = "3F5C2A71-8E4D-4B6A-9C1E-5A4C00000001";

// "ENUM\PCI\VEN_5A4C&DEV_0001"
std::string CardEnumKey();
// The enumeration key of one chip revision (1 or 2): "...&SUBSYS_00015A4C&REV_0n".
std::string CardRevisionKey(int revision);

}  // namespace vcard
