#pragma once
// Multimedia manufacturer identifiers (the wMid of a device's capabilities), as the platform's
// list of registered makers names them. Card discovery and the card's driver both read them from
// here, so neither has to know the other.
#include "host/win/types.h"

namespace win {

constexpr WORD MM_MICROSOFT = 1;
// Another maker's sound card that may share a system with the card below.
constexpr WORD MM_VSOUND = 0x0056;
// The maker of the multichannel PCI card: its record devices report product 5, playback 6.
constexpr WORD MM_ZELTO = 0x00C7;
constexpr WORD MM_ZELTO_WAVEIN = 5;
constexpr WORD MM_ZELTO_WAVEOUT = 6;

}  // namespace win
