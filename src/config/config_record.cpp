/*
 * Reads and writes a card entry's named words as little-endian 32-bit values byte by byte, and
 * copies whole 160-byte entries in and out of the 640-byte record.
 */
#include "config/config_record.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace config {

// Assembles the word lowest byte first, whatever the host's byte order. For example, FF FF FF FF
// reads as -1 and 01 00 00 00 as 1. The largest field offset is 144, so the last byte read is at
// 147, inside the 160-byte entry.
std::int32_t TCardEntry::Value(TConfigField field) const {
  const auto at = static_cast<std::size_t>(field);
  const std::uint32_t word = std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
                             std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
  return static_cast<std::int32_t>(word);
}

void TCardEntry::SetValue(TConfigField field, std::int32_t value) {
  const auto at = static_cast<std::size_t>(field);
  const auto word = static_cast<std::uint32_t>(value);
  // Stores the lowest byte first, the inverse of Value. SetValue(field, -1) writes FF FF FF FF.
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

namespace {

// Entry and SetEntry both go through this function. An index outside 0 to 3 throws instead of
// touching bytes past the record; card 2 starts at byte 320.
std::size_t EntryOffset(int card) {
  if (card < 0 || card >= card::kMaxCards) throw std::out_of_range("configuration entry " + std::to_string(card));
  return static_cast<std::size_t>(card) * kCardEntrySize;
}

}  // namespace

TCardEntry TConfigRecord::Entry(int card) const {
  TCardEntry entry;
  const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(EntryOffset(card));
  std::copy(begin, begin + kCardEntrySize, entry.bytes.begin());
  return entry;
}

void TConfigRecord::SetEntry(int card, const TCardEntry& entry) {
  std::copy(entry.bytes.begin(), entry.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(EntryOffset(card)));
}

}  // namespace config
