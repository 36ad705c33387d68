#pragma once
// A driver-shared block: 16-bit global memory, allocated moveable and zero-filled, through which
// the driver answers a window's read messages. The owner passes the block's 16:16 address to the
// driver and reads what the driver wrote through the flat pointer. The block is freed exactly once,
// when its owner lets go of it.
#include <cstddef>
#include <cstdint>

#include "host/win/types.h"

namespace mixer {

class TSharedBlock {
 public:
  TSharedBlock() = default;
  ~TSharedBlock() { Free(); }
  TSharedBlock(const TSharedBlock&) = delete;
  TSharedBlock& operator=(const TSharedBlock&) = delete;

  // Allocates size bytes (freeing a block held before). False when the heap refuses: the block
  // then stays empty, its address 0, and a driver message with it is answered as a bad address.
  bool Allocate(win::DWORD size);
  void Free();

  bool Allocated() const { return address_ != 0; }
  win::WORD MemoryHandle() const { return handle_; }
  // The 16:16 address for the driver, with an offset into the block (0 when not allocated).
  win::DWORD Address(win::DWORD offset = 0) const { return address_ == 0 ? 0 : address_ + offset; }
  win::DWORD Size() const { return size_; }

  // What the driver wrote: the 16-bit or 32-bit value at a byte offset (0 outside the block).
  std::uint16_t Word(std::size_t offset) const;
  std::uint32_t DWord(std::size_t offset) const;
  void SetWord(std::size_t offset, std::uint16_t value);

 private:
  win::WORD handle_ = 0;
  win::DWORD address_ = 0;
  win::DWORD size_ = 0;
  unsigned char* flat_ = nullptr;
};

}  // namespace mixer
