#pragma once
// The 16-bit global heap shared by every process of the host (the file run/heap16, mapped by each
// process), standing in for the heap that a 16-bit driver and 32-bit programs share. A block has
// its own selector; its 16:16 address is the selector in the high word and offset 0 in the low
// word. Allocation is serialised with an flock on the heap file; blocks record their owner's
// process id, and the blocks of processes that died are reclaimed. Every translation is
// bounds-checked: a bad address never yields a pointer outside its block.
#include <cstddef>

#include "host/win/types.h"

namespace win {

constexpr WORD GMEM_FIXED = 0x0000;
constexpr WORD GMEM_MOVEABLE = 0x0002;
constexpr WORD GMEM_ZEROINIT = 0x0040;

// Allocates and locks a block of size bytes (zero-filled: every block is) and answers its 16:16
// address, with the block's memory handle in *handle when handle is not null; 0 when it cannot.
DWORD WOWGlobalAllocLock16(WORD flags, DWORD size, WORD* handle);
// Unlocks and frees the block of a 16:16 address; answers 0 on success and the address itself
// when it names no block of the heap (as the platform answers the handle it could not free).
DWORD WOWGlobalUnlockFree16(DWORD address);
// A pointer in this process to size bytes at a 16:16 address, or null when the selector is not
// allocated or offset + size runs past the block. protectedMode must be TRUE (no real mode here).
void* WOWGetVDMPointer(DWORD address, DWORD size, BOOL protectedMode);
void* WOWGetVDMPointerFix(DWORD address, DWORD size, BOOL protectedMode);
void WOWGetVDMPointerUnfix(DWORD address);

namespace host {
// Size of the block of a 16:16 address (from its offset to its end), 0 when it names none.
DWORD Heap16BlockSize(DWORD address);
// Frees the blocks of processes that no longer exist; answers how many were freed. Allocation
// calls this by itself when the heap runs short.
int Heap16ReclaimDead();
}  // namespace host

}  // namespace win
