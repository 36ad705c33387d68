/*
 * Probes memory through the kernel's process_vm_readv so a bad mapping reports EFAULT instead of
 * raising a signal.
 */
#include "vcard/service/readable_memory.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace vcard {

bool ReadableMemory(const void* data, std::size_t size) {
  if (!data || size == 0) return true;
  const char* first = static_cast<const char*>(data);
  for (const char* at : {first, first + size - 1}) {
    char byte = 0;
    iovec local{&byte, 1};
    iovec remote{const_cast<char*>(at), 1};
    // Only EFAULT gives false; any other failure counts as readable.
    if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != 1 && errno == EFAULT) return false;
  }
  return true;
}

}  // namespace vcard
