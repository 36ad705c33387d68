#pragma once
// The names the card's devices report: analog pairs end in their channel numbers counted over all
// cards ("Zelto Analog Record 9-10" is the first pair of the second card), the S/PDIF pair in the
// card's Roman numeral ("Zelto S/PDIF Playback II").
#include <string>

namespace vcard {

enum class Direction { In, Out };

// card 0 to 3 (as the driver numbers the cards it found), pair 0 to 4.
std::string DeviceName(Direction direction, int card, int pair);

}  // namespace vcard
