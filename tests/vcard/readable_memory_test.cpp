// Memory mapped past the end of its file reads as an error, not as SIGBUS: the card's engine
// checks each buffer the PipeWire server hands it this way before the real-time thread may touch it.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "vcard/service/readable_memory.h"

namespace vcard::test {
namespace {

TEST(ReadableMemory, AMappingPastTheEndOfItsFileIsNotReadable) {
  const long page = sysconf(_SC_PAGESIZE);
  const int fd = memfd_create("zelto-readable-memory-test", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, page), 0);  // one page, mapped as eight: what a wrong descriptor gives
  void* map = mmap(nullptr, 8 * page, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ASSERT_NE(map, MAP_FAILED);
  EXPECT_TRUE(ReadableMemory(map, page));
  EXPECT_FALSE(ReadableMemory(map, 8 * page));
  EXPECT_FALSE(ReadableMemory(static_cast<char*>(map) + page, 1));
  EXPECT_TRUE(ReadableMemory(nullptr, 0));
  munmap(map, 8 * page);
  close(fd);
}

}  // namespace
}  // namespace vcard::test
