#pragma once
// Counting a card's xruns: cycles the graph ran without the card. Runs in the real-time thread, one
// call per cycle: no allocation, no lock, no system call.
//
// A cycle that starts later on the clock than where the card's last cycle ended means the graph
// ran cycles without the card. Counted once the graph has settled: kSettleSeconds after the card's
// nodes were made, or after the card moved to another clock or rate (a new driver or a forced
// rate change moves the clock's position, over a few cycles, without any cycle lost). A cycle
// that merely starts late loses nothing and counts nothing; one the driver skipped (it woke so
// late that it moved on by two quanta) is lost to the card as to every node, and counts.
#include <cstdint>

namespace vcard {

class XrunCount {
 public:
  static constexpr std::uint64_t kSettleSeconds = 2;

  // One cycle of `frames` frames starting at `position` on the clock `clockId` at `rate` Hz;
  // `fresh`: the first since the card's nodes were made. True when cycles were lost before it.
  bool Cycle(bool fresh, std::uint32_t clockId, std::uint32_t rate, std::uint64_t position, std::uint32_t frames);

 private:
  std::uint64_t settling_ = 0;      // frames still to run before gaps count
  std::uint64_t nextPosition_ = 0;  // where the card's next cycle starts on the clock that drives it
  std::uint32_t clockId_ = 0, clockRate_ = 0;
};

}  // namespace vcard
