/*
 * Tests the 16-bit global heap emulation. WOWGlobalAllocLock16 returns addresses with a selector
 * in the high word and an offset in the low word. WOWGetVDMPointer bounds-checks such an address
 * and translates it to a host pointer, and WOWGlobalUnlockFree16 releases the block. The heap
 * lives in a shared file under the run directory, so forked processes see each other's blocks and
 * writes. The tests check this sharing, that concurrent allocators never overlap, that blocks of
 * dead processes are reclaimed, and that a corrupted shared slot table is not trusted. Helper
 * functions fork children and pass addresses back over pipes.
 */
#include "host/win/heap16.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "host/win/heap16_layout.h"
#include "host/win/paths.h"
#include "support/child_process.h"
#include "support/temp_host.h"

namespace win {
namespace {

using zelto::test::HostTest;
namespace fs = std::filesystem;

// For example, address 0x00280010 gives selector 0x0028.
WORD Selector(DWORD address) { return static_cast<WORD>(address >> 16); }

// Runs body in a forked child, which then ends; answers the child's pid.
pid_t InChild(const std::function<void()>& body) {
  // The child ends with _exit, so neither exit handlers nor the test framework run in it. A body
  // that must report failure calls _exit with a nonzero code itself.
  pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  return pid;
}

// Returns the child's exit code, or -1 when it ended by a signal.
int WaitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A pipe for the addresses a child allocated.
struct AddressPipe {
  // Both ends stay open in parent and children after fork. Each 4-byte write is below PIPE_BUF and
  // so atomic, which means two children sending at once never interleave their addresses.
  int fds[2];
  AddressPipe() { EXPECT_EQ(pipe(fds), 0); }
  ~AddressPipe() {
    close(fds[0]);
    close(fds[1]);
  }
  void Send(DWORD address) { ASSERT_EQ(write(fds[1], &address, sizeof(address)), 4); }
  DWORD Receive() {
    DWORD address = 0;
    EXPECT_EQ(read(fds[0], &address, sizeof(address)), 4);
    return address;
  }
};

using Heap16Test = HostTest;

TEST_F(Heap16Test, BlocksAreZeroFilledWithTheirOwnSelector) {
  WORD handle = 0;
  // The handle out-parameter receives the block's selector.
  DWORD first = WOWGlobalAllocLock16(GMEM_ZEROINIT, 640, &handle);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(first & 0xFFFF, 0u) << "a new block starts at offset 0";
  EXPECT_EQ(handle, Selector(first));
  EXPECT_EQ(host::Heap16BlockSize(first), 640u);
  auto* bytes = static_cast<unsigned char*>(WOWGetVDMPointer(first, 640, TRUE));
  ASSERT_NE(bytes, nullptr);
  EXPECT_TRUE(std::all_of(bytes, bytes + 640, [](unsigned char b) { return b == 0; }));
  // Filling with 0xAB makes the check below fail if the reused memory were handed out without
  // clearing.
  std::memset(bytes, 0xAB, 640);

  // A freed block's memory is handed out again, cleared.
  ASSERT_EQ(WOWGlobalUnlockFree16(first), 0u);
  // Cleared even without GMEM_ZEROINIT.
  DWORD second = WOWGlobalAllocLock16(GMEM_FIXED, 640, nullptr);
  ASSERT_NE(second, 0u);
  auto* again = static_cast<unsigned char*>(WOWGetVDMPointer(second, 640, TRUE));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(std::all_of(again, again + 640, [](unsigned char b) { return b == 0; }));
}

TEST_F(Heap16Test, SelectorsAreDistinctAndNeverZero) {
  std::set<WORD> selectors;
  for (int i = 0; i < 20; ++i) {
    DWORD address = WOWGlobalAllocLock16(GMEM_ZEROINIT, 4, nullptr);
    ASSERT_NE(address, 0u);
    EXPECT_NE(Selector(address), 0);
    selectors.insert(Selector(address));
  }
  EXPECT_EQ(selectors.size(), 20u);
}

// Freeing other right away gives the "freed selector" case. The size case wraps because 4 plus
// 0xFFFFFFFF overflows 32 bits to 3, which must still be rejected. An offset equal to the block
// size is refused even for size 0.
TEST_F(Heap16Test, TranslationIsBoundsChecked) {
  DWORD block = WOWGlobalAllocLock16(GMEM_ZEROINIT, 100, nullptr);
  DWORD other = WOWGlobalAllocLock16(GMEM_ZEROINIT, 100, nullptr);
  ASSERT_NE(block, 0u);
  ASSERT_EQ(WOWGlobalUnlockFree16(other), 0u);
  auto* base = static_cast<char*>(WOWGetVDMPointer(block, 100, TRUE));
  ASSERT_NE(base, nullptr);
  struct Case {
    const char* what;
    DWORD address;
    DWORD size;
    BOOL protectedMode;
    bool valid;
  } cases[] = {
      {"whole block", block, 100, TRUE, true},
      {"last byte", block + 99, 1, TRUE, true},
      {"one byte past the end", block, 101, TRUE, false},
      {"offset at the end", block + 100, 0, TRUE, false},
      {"size that wraps around", block + 4, 0xFFFFFFFF, TRUE, false},
      {"offset past the end", block + 0x8000, 4, TRUE, false},
      {"selector 0", 0x00000000, 4, TRUE, false},
      {"freed selector", other, 4, TRUE, false},
      {"selector between two real ones", block + 0x10000 * 3, 4, TRUE, false},
      {"selector past the table", 0xFFFF0000, 4, TRUE, false},
      {"real mode", block, 4, FALSE, false},
  };
  for (const Case& c : cases) {
    void* pointer = WOWGetVDMPointer(c.address, c.size, c.protectedMode);
    if (c.valid) {
      // A valid translation is the block's base pointer plus the low-word offset; for example,
      // block+99 maps to base+99.
      EXPECT_EQ(pointer, base + (c.address & 0xFFFF)) << c.what;
    } else {
      EXPECT_EQ(pointer, nullptr) << c.what;
    }
    // The Fix variant must answer exactly as the plain translation does in every case.
    EXPECT_EQ(WOWGetVDMPointerFix(c.address, c.size, c.protectedMode), pointer) << c.what;
  }
}

TEST_F(Heap16Test, FreeAnswersTheAddressItCouldNotFree) {
  DWORD block = WOWGlobalAllocLock16(GMEM_ZEROINIT, 16, nullptr);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(WOWGlobalUnlockFree16(block), 0u);
  // A failed free answers its own address; this also covers an address that was never allocated.
  EXPECT_EQ(WOWGlobalUnlockFree16(block), block) << "freed twice";
  EXPECT_EQ(WOWGetVDMPointer(block, 1, TRUE), nullptr);
  EXPECT_EQ(host::Heap16BlockSize(block), 0u);
  EXPECT_EQ(WOWGlobalUnlockFree16(0x12340000), 0x12340000u);
}

TEST_F(Heap16Test, RefusesSizesOneSelectorCannotAddress) {
  // One selector spans 0x10000 bytes of offset, so sizes from 1 to 0x10000 are accepted and 0 and
  // 0x10001 are refused.
  EXPECT_EQ(WOWGlobalAllocLock16(GMEM_ZEROINIT, 0, nullptr), 0u);
  EXPECT_EQ(WOWGlobalAllocLock16(GMEM_ZEROINIT, 0x10001, nullptr), 0u);
  EXPECT_NE(WOWGlobalAllocLock16(GMEM_ZEROINIT, 0x10000, nullptr), 0u);
}

TEST_F(Heap16Test, FullHeapRefusesAndRecoversWhenABlockIsFreed) {
  std::vector<DWORD> blocks;
  // Allocation continues until refusal; the 1000 cap stops the test if the heap never fills.
  for (DWORD address; (address = WOWGlobalAllocLock16(GMEM_ZEROINIT, 0x10000, nullptr)) != 0;) {
    blocks.push_back(address);
    ASSERT_LT(blocks.size(), 1000u) << "the heap never runs full";
  }
  ASSERT_GT(blocks.size(), 8u);
  // No two blocks share memory.
  std::vector<char*> starts;
  for (DWORD address : blocks) starts.push_back(static_cast<char*>(WOWGetVDMPointer(address, 0x10000, TRUE)));
  std::sort(starts.begin(), starts.end());
  // Starts at least 0x10000 apart after sorting mean the 64 KiB blocks cannot overlap.
  for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 0x10000);

  ASSERT_EQ(WOWGlobalUnlockFree16(blocks[3]), 0u);
  EXPECT_NE(WOWGlobalAllocLock16(GMEM_ZEROINIT, 0x10000, nullptr), 0u);
}

TEST_F(Heap16Test, AChildWritesThroughAnAddressAndTheParentReadsIt) {
  DWORD block = WOWGlobalAllocLock16(GMEM_ZEROINIT, 64, nullptr);
  ASSERT_NE(block, 0u);
  // The child's write lands in memory the parent reads afterwards, so the heap is a shared mapping
  // rather than a copy-on-write one.
  pid_t child = InChild([&] {
    auto* text = static_cast<char*>(WOWGetVDMPointer(block + 8, 16, TRUE));
    if (!text) _exit(1);
    std::strcpy(text, "from the child");
  });
  ASSERT_EQ(WaitExit(child), 0);
  EXPECT_STREQ(static_cast<char*>(WOWGetVDMPointer(block + 8, 16, TRUE)), "from the child");
}

TEST_F(Heap16Test, ABlockAllocatedInAChildIsVisibleToTheParent) {
  AddressPipe addresses;
  // The parent translates a block allocated by the child, so the selector table itself is shared.
  pid_t child = InChild([&] {
    DWORD block = WOWGlobalAllocLock16(GMEM_ZEROINIT, 32, nullptr);
    auto* word = static_cast<DWORD*>(WOWGetVDMPointer(block, 4, TRUE));
    if (!word) _exit(1);
    *word = 0x12345678;
    addresses.Send(block);
  });
  DWORD block = addresses.Receive();
  ASSERT_EQ(WaitExit(child), 0);
  auto* word = static_cast<DWORD*>(WOWGetVDMPointer(block, 4, TRUE));
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(*word, 0x12345678u);
  EXPECT_EQ(host::Heap16BlockSize(block), 32u);
}

TEST_F(Heap16Test, ConcurrentAllocationsInTwoProcessesNeverOverlap) {
  constexpr int kPerChild = 300;
  constexpr DWORD kSize = 4000;
  // The children inherit this process's open heap file, whose lock they must not share.
  ASSERT_NE(WOWGlobalAllocLock16(GMEM_ZEROINIT, 16, nullptr), 0u);
  // Both children block on this pipe until the two bytes are written, so their allocations race.
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  AddressPipe addresses;
  std::vector<pid_t> children;
  for (unsigned char fill : {0x11, 0x22}) {
    // fill is captured by value because the loop variable changes before the child runs.
    children.push_back(InChild([&, fill] {
      char go;
      if (read(start[0], &go, 1) != 1) _exit(1);
      for (int i = 0; i < kPerChild; ++i) {
        DWORD block = WOWGlobalAllocLock16(GMEM_ZEROINIT, kSize, nullptr);
        auto* bytes = static_cast<unsigned char*>(WOWGetVDMPointer(block, kSize, TRUE));
        if (!bytes) _exit(1);
        std::memset(bytes, fill, kSize);
        addresses.Send(block);
      }
    }));
  }
  ASSERT_EQ(write(start[1], "gg", 2), 2);  // both start at once
  std::vector<DWORD> blocks;
  for (int i = 0; i < 2 * kPerChild; ++i) blocks.push_back(addresses.Receive());
  for (pid_t child : children) EXPECT_EQ(WaitExit(child), 0);
  close(start[0]);
  close(start[1]);

  // No address was handed out twice.
  EXPECT_EQ(std::set<DWORD>(blocks.begin(), blocks.end()).size(), blocks.size());
  // Overlapping blocks would show the other child's fill somewhere.
  int counts[2] = {0, 0};
  for (DWORD block : blocks) {
    auto* bytes = static_cast<unsigned char*>(WOWGetVDMPointer(block, kSize, TRUE));
    ASSERT_NE(bytes, nullptr);
    unsigned char fill = bytes[0];
    ASSERT_TRUE(fill == 0x11 || fill == 0x22);
    EXPECT_TRUE(std::all_of(bytes, bytes + kSize, [&](unsigned char b) { return b == fill; }));
    // The index is 1 for the 0x22 child and 0 for the 0x11 child.
    ++counts[fill == 0x22];
  }
  EXPECT_EQ(counts[0], kPerChild);
  EXPECT_EQ(counts[1], kPerChild);
}

TEST_F(Heap16Test, BlocksOfADeadProcessAreReclaimed) {
  AddressPipe addresses;
  pid_t child = InChild([&] {
    for (int i = 0; i < 3; ++i) addresses.Send(WOWGlobalAllocLock16(GMEM_ZEROINIT, 100, nullptr));
  });
  std::vector<DWORD> blocks{addresses.Receive(), addresses.Receive(), addresses.Receive()};
  ASSERT_EQ(WaitExit(child), 0);
  DWORD mine = WOWGlobalAllocLock16(GMEM_ZEROINIT, 100, nullptr);

  // Only the dead child's three blocks are reclaimed; a second sweep finds nothing more.
  EXPECT_EQ(host::Heap16ReclaimDead(), 3);
  for (DWORD block : blocks) EXPECT_EQ(WOWGetVDMPointer(block, 1, TRUE), nullptr);
  EXPECT_NE(WOWGetVDMPointer(mine, 100, TRUE), nullptr) << "a living process keeps its blocks";
  EXPECT_EQ(host::Heap16ReclaimDead(), 0);
}

TEST_F(Heap16Test, AllocationReclaimsByItselfWhenTheHeapIsFull) {
  // The child fills the heap with 64 KiB blocks and exits without freeing them.
  pid_t child = InChild([] {
    while (WOWGlobalAllocLock16(GMEM_ZEROINIT, 0x10000, nullptr) != 0) {
    }
  });
  ASSERT_EQ(WaitExit(child), 0);
  // Succeeds only because a full heap reclaims the dead child's blocks on its own.
  EXPECT_NE(WOWGlobalAllocLock16(GMEM_ZEROINIT, 0x10000, nullptr), 0u);
}

// Any process can write the shared slot table; a slot that points outside the data area (into
// the header, past the mapping, or wrapping round) names no block in any translation.
TEST_F(Heap16Test, TranslationNeverTrustsTheSharedSlotTable) {
  DWORD block = WOWGlobalAllocLock16(GMEM_ZEROINIT, 256, nullptr);
  ASSERT_NE(block, 0u);
  int fd = open((host::RunDir() / "heap16").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // Only the header up to kDataStart is mapped. MAP_SHARED makes the edits reach the heap's own
  // mapping in this process.
  void* mapped = mmap(nullptr, host::heap16::kDataStart, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // Closing the descriptor leaves the mapping valid.
  close(fd);
  ASSERT_NE(mapped, MAP_FAILED);
  auto& slot = static_cast<host::heap16::Header*>(mapped)->slots[host::heap16::SlotIndex(Selector(block))];
  // The real slot is saved so it can be restored after the corrupted cases.
  const auto good = slot;
  struct Case {
    const char* what;
    std::uint32_t offset, size;
  } cases[] = {
      {"past the mapping", host::heap16::kFileSize - 16, 256},
      {"far past the mapping", 0x7FFF0000, 256},
      {"wrapping round", 0xFFFFFF00, 0x200},
      {"into the header", 0, 256},
      {"larger than a selector addresses", host::heap16::kDataStart, 0x20000},
  };
  for (const Case& c : cases) {
    // The wrapping case overflows because 0xFFFFFF00 plus 0x200 exceeds 32 bits; the last case
    // exceeds the 0x10000 a selector can address.
    slot.offset = c.offset;
    slot.size = c.size;
    EXPECT_EQ(WOWGetVDMPointer(block, 16, TRUE), nullptr) << c.what;
    EXPECT_EQ(host::Heap16BlockSize(block), 0u) << c.what;
  }
  slot = good;
  EXPECT_NE(WOWGetVDMPointer(block, 256, TRUE), nullptr);
  munmap(mapped, host::heap16::kDataStart);
}

// A freed selector is handed out again only after every other free one: a late writer through an
// old address finds no block rather than a new owner's.
TEST_F(Heap16Test, AFreedSelectorIsNotHandedOutAgainAtOnce) {
  // After one allocate-and-free, each of 100 further allocate-and-free cycles must get a new
  // selector, never first's.
  DWORD first = WOWGlobalAllocLock16(GMEM_ZEROINIT, 64, nullptr);
  ASSERT_NE(first, 0u);
  ASSERT_EQ(WOWGlobalUnlockFree16(first), 0u);
  std::set<WORD> selectors;
  for (int i = 0; i < 100; ++i) {
    DWORD next = WOWGlobalAllocLock16(GMEM_ZEROINIT, 64, nullptr);
    ASSERT_NE(next, 0u);
    selectors.insert(Selector(next));
    ASSERT_EQ(WOWGlobalUnlockFree16(next), 0u);
  }
  EXPECT_EQ(selectors.count(Selector(first)), 0u);
  EXPECT_EQ(selectors.size(), 100u);
  EXPECT_EQ(WOWGetVDMPointer(first, 1, TRUE), nullptr);
}

// On a full disk an allocation is refused; the process must not die (SIGBUS) on the first touch
// of a block whose pages the file system could not give.
TEST_F(Heap16Test, AFullDiskIsAnAllocationErrorAndNotACrash) {
  fs::path mount = host.Root() / "small";
  fs::create_directories(mount);
  // The child points the host at a folder on a 256 KiB file system and fills it with 64 KiB
  // blocks. It returns 0 if at least one block works and the loop then stops with a refused
  // allocation. It returns 1 if a translation fails, 2 if the disk never fills, and 3 if not even
  // one block is allocated.
  int end = zelto::test::RunOnSmallFileSystem(mount, 256 * 1024, [&mount] {
    setenv("ZELTO_HOST", (mount / "host").c_str(), 1);
    int blocks = 0;
    for (DWORD address; (address = WOWGlobalAllocLock16(GMEM_ZEROINIT, 0x10000, nullptr)) != 0; ++blocks) {
      auto* bytes = static_cast<char*>(WOWGetVDMPointer(address, 0x10000, TRUE));
      if (!bytes) return 1;
      // The memset touches every page, so a block without backing storage would end the child by
      // SIGBUS instead of returning.
      std::memset(bytes, 0x5A, 0x10000);
      if (blocks > 64) return 2;  // the disk never ran full
    }
    return blocks >= 1 ? 0 : 3;
  });
  // A result of -1 from the helper means no private tmpfs could be mounted here, so the test is
  // skipped.
  if (end == -1) GTEST_SKIP() << "no private tmpfs here (needs root and mount namespaces)";
  EXPECT_EQ(end, 0) << zelto::test::DescribeChildEnd(end);
}

}  // namespace
}  // namespace win
