#pragma once
// The driver's configuration record, as getconfig fills it and setconfig sends it: 640 bytes, one
// entry of 160 bytes for each of the four possible cards (entry i for card index i, present or
// not), each entry 40 little-endian 32-bit words. The program reads and writes only the named
// words; every other byte (the reserved words, the entries of absent cards) goes back to the
// driver exactly as it came. So the record is kept as bytes and read through offsets, never as a
// struct whose padding or byte order could differ from the driver's.
#include <array>
#include <cstddef>
#include <cstdint>

#include "card/driver_contract.h"

namespace config {

constexpr int kCardEntrySize = 160;
static_assert(kCardEntrySize * card::kMaxCards == card::kConfigRecordSize);

// The named words of a card entry, by byte offset. Flags are written as -1 (true) or 0 (false)
// and read as true when non-zero.
enum class TConfigField : int {
  RemovalFlag = 0,          // flag, first entry only: a card is about to be removed
  CardSync = 4,             // flag: start and stop together with the next card
  MsgRate = 28,             // flag: the driver reports sample-rate conflicts
  MsgDevConflict = 32,      // flag: the driver reports digital record/play conflicts
  PlaySync = 36,            // flag: analog playback devices start and stop together
  RecSync = 40,             // flag: analog record devices start and stop together
  GroupSync = 44,           // flag: analog record and playback devices together
  RemoveDc = 64,            // flag: remove the inputs' DC offset
  WriteIsPlayCursor = 124,  // flag: DirectSound write cursor reported as play cursor
  Latency = 128,            // DirectSound latency in ms; 0 automatic
  RestrictedRate = 132,     // 0 not restricted, else 22050, 44100 or 48000
  RestrictedRes = 136,      // 0 not restricted, 1 8 bit, 2 16 bit
  RestrictedDev = 140,      // flag: DirectSound sees one playback device only
  RestrictedDevIndex = 144, // -1 none, 0 to 3 analog pairs, 4 digital
};

// One card's entry: 160 bytes with typed access to the named words.
class TCardEntry {
 public:
  std::int32_t Value(TConfigField field) const;
  void SetValue(TConfigField field, std::int32_t value);
  bool Flag(TConfigField field) const { return Value(field) != 0; }
  void SetFlag(TConfigField field, bool on) { SetValue(field, on ? -1 : 0); }

  std::array<std::uint8_t, kCardEntrySize> bytes{};
  friend bool operator==(const TCardEntry&, const TCardEntry&) = default;
};

// The whole record, as exchanged with the driver.
class TConfigRecord {
 public:
  // Copies of an entry; `card` must be 0 to 3.
  TCardEntry Entry(int card) const;
  void SetEntry(int card, const TCardEntry& entry);

  std::uint8_t* Data() { return bytes.data(); }
  static constexpr std::size_t Size() { return card::kConfigRecordSize; }

  std::array<std::uint8_t, card::kConfigRecordSize> bytes{};
  friend bool operator==(const TConfigRecord&, const TConfigRecord&) = default;
};

}  // namespace config
