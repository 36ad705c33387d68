/*
 * Keeps each input pair's 32-bit state record, 4 bytes per pair, in one shared block, plus a list
 * of owner and listener entries. TPairListening adds an entry on construction and removes it on
 * destruction. Changed tells every listener but the reporting owner that a pair changed.
 */
#include "mixer/input_pairs.h"

#include <algorithm>

namespace mixer {

namespace {
// Byte offset of a pair's record: pair 3 starts at byte 12.
std::size_t Offset(int pair) { return 4 * static_cast<std::size_t>(pair); }
}  // namespace

void TInputPairs::AllocateBlock() { block_.Allocate(kPairStateBlockSize); }

void TInputPairs::FreeBlock() { block_.Free(); }

TPairState TInputPairs::Record(int pair) const { return TPairState::FromValue(block_.DWord(Offset(pair))); }

void TInputPairs::Store(int pair, const TPairState& record) {
  const std::uint32_t value = record.Value();
  // The record is written as two 16-bit words, low word first: 0x12345678 puts 0x5678 at the
  // offset and 0x1234 two bytes later.
  block_.SetWord(Offset(pair), static_cast<std::uint16_t>(value));
  block_.SetWord(Offset(pair) + 2, static_cast<std::uint16_t>(value >> 16));
}

win::DWORD TInputPairs::Address(int pair) const { return block_.Address(static_cast<win::DWORD>(Offset(pair))); }

void TInputPairs::Changed(int pair, const void* by) const {
  // A copy: a listener may stop listening while it is told. One that stopped while another was
  // told (its window went) hears nothing more.
  const auto listeners = listeners_;
  for (const auto& [who, listener] : listeners) {
    const bool listening = std::any_of(listeners_.begin(), listeners_.end(),
                                       [who = who](const auto& entry) { return entry.first == who; });
    if (who != by && listening) listener(pair);
  }
}

TPairListening::TPairListening(TInputPairs& pairs, const void* owner, TInputPairs::TListener listener)
    : pairs_(pairs), owner_(owner) {
  pairs_.listeners_.emplace_back(owner, std::move(listener));
}

TPairListening::~TPairListening() {
  // Removes every entry of this owner, so an owner registered twice loses both entries.
  std::erase_if(pairs_.listeners_, [this](const auto& entry) { return entry.first == owner_; });
}

}  // namespace mixer
