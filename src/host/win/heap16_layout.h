#pragma once
// Layout of the heap file run/heap16, shared by every process that maps it: a header with the
// selector table, then the data area the blocks are carved from. Only heap16.cpp and its tests
// look inside.
#include <cstddef>
#include <cstdint>

namespace win::host::heap16 {

constexpr std::uint32_t kMagic = 0x36314850;  // "PH16"
constexpr std::uint32_t kVersion = 1;
constexpr int kSlotCount = 1024;
constexpr std::uint32_t kMaxBlockSize = 0x10000;  // what one selector can address
constexpr std::uint32_t kDataStart = 0x10000;     // page-aligned, after the header
constexpr std::uint32_t kDataSize = 4u << 20;
constexpr std::uint32_t kFileSize = kDataStart + kDataSize;
constexpr std::uint32_t kAlignment = 16;

// Selectors look like those of the platform's local descriptor table (table bit and privilege
// level 3 set, so the low three bits are 7), one every 8, and never 0.
constexpr std::uint16_t kFirstSelector = 0x0107;

struct Slot {
  std::uint32_t offset;  // from the start of the file
  std::uint32_t size;
  std::int32_t owner;    // process id of the allocator
  std::uint32_t inUse;   // written last on allocation (release), read first (acquire)
};

struct Header {
  std::uint32_t magic;
  std::uint32_t version;
  std::uint32_t nextSlot;  // where the search for a free slot starts (0 in a fresh file)
  std::uint32_t reserved;
  Slot slots[kSlotCount];
};
static_assert(sizeof(Header) <= kDataStart);

constexpr std::uint16_t SelectorOf(int index) { return static_cast<std::uint16_t>(kFirstSelector + 8 * index); }

// The slot of a selector, or -1 when it names none.
constexpr int SlotIndex(std::uint16_t selector) {
  if (selector < kFirstSelector || (selector - kFirstSelector) % 8 != 0) return -1;
  int index = (selector - kFirstSelector) / 8;
  return index < kSlotCount ? index : -1;
}

constexpr std::uint32_t RoundUp(std::uint32_t value) { return (value + kAlignment - 1) / kAlignment * kAlignment; }

}  // namespace win::host::heap16
