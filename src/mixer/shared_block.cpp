/*
 * Holds one 16-bit global block for driver exchange: Allocate gets it locked along with a flat
 * view, Free releases it and clears every field, and the accessors copy through the flat pointer
 * only when the value fits inside the block.
 */
#include "mixer/shared_block.h"

#include <cstring>

#include "host/win/heap16.h"

namespace mixer {

bool TSharedBlock::Allocate(win::DWORD size) {
  Free();
  win::WORD handle = 0;
  const win::DWORD address = win::WOWGlobalAllocLock16(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, size, &handle);
  if (address == 0) return false;
  // Without a flat view the locked block is released again, so the object stays as empty as the
  // Free at the start left it.
  void* flat = win::WOWGetVDMPointer(address, size, win::TRUE);
  if (flat == nullptr) {
    win::WOWGlobalUnlockFree16(address);
    return false;
  }
  handle_ = handle;
  address_ = address;
  size_ = size;
  flat_ = static_cast<unsigned char*>(flat);
  return true;
}

void TSharedBlock::Free() {
  if (address_ == 0) return;
  win::WOWGlobalUnlockFree16(address_);
  handle_ = 0;
  address_ = 0;
  size_ = 0;
  flat_ = nullptr;
}

std::uint16_t TSharedBlock::Word(std::size_t offset) const {
  std::uint16_t value = 0;
  // With size 8, offset 6 reads a word and offset 7 returns 0.
  if (flat_ != nullptr && offset + sizeof value <= size_) std::memcpy(&value, flat_ + offset, sizeof value);
  return value;
}

std::uint32_t TSharedBlock::DWord(std::size_t offset) const {
  std::uint32_t value = 0;
  if (flat_ != nullptr && offset + sizeof value <= size_) std::memcpy(&value, flat_ + offset, sizeof value);
  return value;
}

void TSharedBlock::SetWord(std::size_t offset, std::uint16_t value) {
  if (flat_ != nullptr && offset + sizeof value <= size_) std::memcpy(flat_ + offset, &value, sizeof value);
}

}  // namespace mixer
