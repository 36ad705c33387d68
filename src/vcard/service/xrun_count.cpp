/*
 * Flags lost cycles from gaps in clock position, and ignores any gap until a settling countdown,
 * counted in frames, runs out.
 */
#include "vcard/service/xrun_count.h"

#include <algorithm>

namespace vcard {

bool XrunCount::Cycle(bool fresh, std::uint32_t clockId, std::uint32_t rate, std::uint64_t position,
                      std::uint32_t frames) {
  const bool sameClock = clockId == clockId_ && rate == clockRate_;
  // At 48000 Hz that is 96000 frames, about 94 cycles of 1024.
  if (fresh || !sameClock) settling_ = kSettleSeconds * rate;
  settling_ -= std::min<std::uint64_t>(settling_, frames);
  const bool lost = settling_ == 0 && position > nextPosition_;
  clockId_ = clockId;
  clockRate_ = rate;
  nextPosition_ = position + frames;
  return lost;
}

}  // namespace vcard
