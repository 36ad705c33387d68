/*
 * Builds the name a device reports: the S/PDIF pair by the card's Roman numeral, an analog pair by
 * its two channel numbers.
 */
#include "vcard/protocol/device_names.h"

#include "vcard/protocol/card_contract.h"

namespace vcard {

std::string DeviceName(Direction direction, int card, int pair) {
  const char* kind = direction == Direction::In ? "Record" : "Playback";
  if (pair == kSpdifPair) {
    static const char* const kNumerals[kMaxCards] = {"I", "II", "III", "IV"};
    return std::string("Zelto S/PDIF ") + kind + " " + kNumerals[card];
  }
  // upper is the pair's higher channel counted over all cards: card 0, pair 3 gives 8, so "7-8".
  int upper = 8 * card + 2 * pair + 2;
  return std::string("Zelto Analog ") + kind + " " + std::to_string(upper - 1) + "-" + std::to_string(upper);
}

}  // namespace vcard
