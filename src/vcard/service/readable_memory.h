#pragma once
// Whether memory handed over by the PipeWire server can be read. A buffer whose mapping runs past
// the end of its file (the server's memory came with the wrong descriptor) dies of SIGBUS when the
// real-time thread touches it; read here through the kernel, such memory is an error instead.
#include <cstddef>

namespace vcard {

// False only when the kernel reports that [data, data + size) cannot be read (its first or last
// byte); true where it can, or where the system gives no means to tell.
bool ReadableMemory(const void* data, std::size_t size);

}  // namespace vcard
