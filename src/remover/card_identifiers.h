#pragma once
// The card's identifiers, as the card's installation writes them into the registry keys that the
// removal deletes.
#include <cstdint>

namespace remover {

constexpr std::uint16_t kPciVendorId = 0x5A4C;
// Subsystem (high word) and subsystem vendor (low word).
constexpr std::uint32_t kPciSubsystemId = 0x00015A4C;
// Class identifier of the card's ASIO driver, without braces.
constexpr const char* kAsioClassId = "3F5C2A71-8E4D-4B6A-9C1E-5A4C00000001";

}  // namespace remover
