#include "host/win/heap16.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/win/heap16_layout.h"
#include "host/win/locks.h"
#include "host/win/paths.h"

namespace win {
namespace {

using namespace host::heap16;

// What decides the host folder (see paths.h). Compared on every translation, so without
// allocating.
constexpr const char* kHostVariables[] = {"ZELTO_HOST", "XDG_DATA_HOME", "HOME"};
using HostKey = std::array<std::optional<std::string>, std::size(kHostVariables)>;

// The mapping of this process, for the host folder it was made for. Tests switch ZELTO_HOST per
// test, so the mapping follows the folder.
struct Mapping {
  HostKey key;                     // the host folder the mapping belongs to
  int fd = -1;                     // the heap file; flock target
  pid_t fdOwner = 0;               // process that opened fd (a forked child must reopen it)
  std::filesystem::path path;
  Header* header = nullptr;
  std::byte* base = nullptr;
};

std::mutex gMutex;  // guards gMap, and serialises allocation between this process's threads
Mapping gMap;

HostKey CurrentHostKey() {
  HostKey key;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (const char* value = std::getenv(kHostVariables[i])) key[i] = value;
  }
  return key;
}

bool IsCurrentHost(const HostKey& key) {
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char* value = std::getenv(kHostVariables[i]);
    if (value ? !key[i] || *key[i] != value : key[i].has_value()) return false;
  }
  return true;
}

void Unmap(Mapping& map) {
  if (map.base) munmap(map.base, kFileSize);
  if (map.fd >= 0) close(map.fd);
  map = Mapping{};
}

// Under the heap's flock: a new or foreign file is laid out afresh (a file of another layout
// cannot be trusted, and its blocks belong to nobody who could still use them).
void InitialiseIfNeeded(Mapping& map) {
  auto& magic = map.header->magic;
  if (std::atomic_ref<std::uint32_t>(magic).load(std::memory_order_acquire) == kMagic &&
      map.header->version == kVersion) {
    return;
  }
  std::memset(map.header, 0, sizeof(Header));
  map.header->version = kVersion;
  std::atomic_ref<std::uint32_t>(magic).store(kMagic, std::memory_order_release);
}

// The heap's flock, taken within the host's lock bound: a process that hangs while it holds the
// lock makes the others' allocations fail, never hang.
class FileLock {
 public:
  explicit FileLock(int fd) : fd_(fd), locked_(host::FlockWithin(fd, LOCK_EX)) {}
  ~FileLock() {
    if (locked_) flock(fd_, LOCK_UN);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Locked() const { return locked_; }

 private:
  int fd_;
  bool locked_;
};

// Really allocates the file's space under a range, so that a full disk refuses here rather than
// killing the process (SIGBUS) when it first touches a page of a sparse file.
bool Reserve(int fd, std::uint32_t offset, std::uint32_t size) {
  return posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(size)) == 0;
}

// This process's id without a system call each time (getpid is one): the allocation path asks for
// it twice. A forked child learns its own through the fork handler.
pid_t gPid = 0;
pid_t CurrentPid() {
  static const bool registered = [] {
    gPid = getpid();
    return pthread_atfork(nullptr, nullptr, [] { gPid = getpid(); }) == 0;
  }();
  (void)registered;
  return gPid;
}

int OpenHeapFile(const std::filesystem::path& path) {
  // A link planted in run/ is refused, never followed: the file would be truncated to the heap's size.
  return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// The mapping for the current host folder, made on first use; null when the heap file cannot be
// opened or mapped. Caller holds gMutex.
Mapping* CurrentMapping() {
  if (gMap.base && IsCurrentHost(gMap.key)) return &gMap;
  Unmap(gMap);
  std::filesystem::path path = host::RunDir() / "heap16";
  int fd = OpenHeapFile(path);
  if (fd < 0) return nullptr;
  {
    FileLock lock(fd);
    struct stat st {};
    // Sparse: the blocks' pages cost nothing until a block is allocated over them; the header's
    // space is allocated at once.
    if (!lock.Locked() || fstat(fd, &st) != 0 || (st.st_size != kFileSize && ftruncate(fd, kFileSize) != 0) ||
        !Reserve(fd, 0, kDataStart)) {
      close(fd);
      return nullptr;
    }
    void* base = mmap(nullptr, kFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
      close(fd);
      return nullptr;
    }
    gMap.base = static_cast<std::byte*>(base);
    gMap.header = static_cast<Header*>(base);
    if (st.st_size != kFileSize) std::memset(gMap.header, 0, sizeof(Header));
    InitialiseIfNeeded(gMap);
  }
  gMap.key = CurrentHostKey();
  gMap.fd = fd;
  gMap.fdOwner = CurrentPid();
  gMap.path = std::move(path);
  return &gMap;
}

// The descriptor to lock the heap with. flock belongs to the open file description, which a
// forked child shares with its parent: the child needs its own, or the two would not exclude each
// other. -1 when the file cannot be opened again. Caller holds gMutex.
int LockDescriptor(Mapping& map) {
  if (map.fdOwner != CurrentPid()) {
    int fd = OpenHeapFile(map.path);
    if (fd < 0) return -1;
    close(map.fd);
    map.fd = fd;
    map.fdOwner = CurrentPid();
  }
  return map.fd;
}

std::atomic_ref<std::uint32_t> InUse(Slot& slot) { return std::atomic_ref<std::uint32_t>(slot.inUse); }

bool ProcessIsGone(std::int32_t pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

// Caller holds the file lock.
int ReclaimDeadLocked(Header& header) {
  int freed = 0;
  for (Slot& slot : header.slots) {
    if (InUse(slot).load(std::memory_order_acquire) && ProcessIsGone(slot.owner)) {
      InUse(slot).store(0, std::memory_order_release);
      ++freed;
    }
  }
  return freed;
}

// Where a slot's block lies, read once from the shared table and checked against the mapping:
// any process can write the table, so a value that points outside the data area names nothing.
struct Extent {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};
std::optional<Extent> ExtentOf(Slot& slot) {
  Extent extent{std::atomic_ref<std::uint32_t>(slot.offset).load(std::memory_order_relaxed),
                std::atomic_ref<std::uint32_t>(slot.size).load(std::memory_order_relaxed)};
  if (extent.size == 0 || extent.size > kMaxBlockSize || extent.offset < kDataStart ||
      extent.offset > kFileSize - extent.size) {
    return std::nullopt;
  }
  return extent;
}

// First fit among the gaps between the blocks in use. Caller holds the file lock.
bool FindSpace(Header& header, std::uint32_t size, std::uint32_t& offset) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> used;  // offset, end
  for (Slot& slot : header.slots) {
    if (!InUse(slot).load(std::memory_order_relaxed)) continue;
    if (auto extent = ExtentOf(slot)) used.emplace_back(extent->offset, extent->offset + extent->size);
  }
  std::sort(used.begin(), used.end());
  std::uint32_t candidate = kDataStart;
  for (auto [start, end] : used) {
    if (start >= candidate + size) break;
    candidate = std::max(candidate, RoundUp(end));
  }
  if (candidate + size > kFileSize) return false;
  offset = candidate;
  return true;
}

// The next free slot after the one handed out last, round the table: a selector just freed comes
// back only after every other free one, so a late writer through a stale address finds it unused
// rather than in a new owner's block.
int FindFreeSlot(Header& header) {
  const std::uint32_t start = header.nextSlot % kSlotCount;
  for (std::uint32_t step = 0; step < kSlotCount; ++step) {
    const auto i = static_cast<int>((start + step) % kSlotCount);
    if (!InUse(header.slots[i]).load(std::memory_order_relaxed)) return i;
  }
  return -1;
}

// The block a 16:16 address names, or null. Caller holds gMutex.
Slot* SlotOf(Mapping& map, DWORD address) {
  int index = SlotIndex(static_cast<WORD>(address >> 16));
  if (index < 0) return nullptr;
  Slot& slot = map.header->slots[index];
  return InUse(slot).load(std::memory_order_acquire) ? &slot : nullptr;
}

}  // namespace

DWORD WOWGlobalAllocLock16(WORD /*flags*/, DWORD size, WORD* handle) {
  // One selector addresses at most 64 KiB, and every block has exactly one selector.
  if (size == 0 || size > kMaxBlockSize) return 0;
  std::lock_guard guard(gMutex);
  Mapping* map = CurrentMapping();
  int fd = map ? LockDescriptor(*map) : -1;
  if (fd < 0) return 0;
  FileLock lock(fd);
  if (!lock.Locked()) return 0;
  Header& header = *map->header;
  int index = FindFreeSlot(header);
  std::uint32_t offset = 0;
  bool found = index >= 0 && FindSpace(header, size, offset);
  if (!found && ReclaimDeadLocked(header) > 0) {
    index = FindFreeSlot(header);
    found = index >= 0 && FindSpace(header, size, offset);
  }
  if (!found || !Reserve(fd, offset, size)) return 0;
  // Every block is zero-filled, asked for or not: the platform's fixed blocks of a fresh heap
  // usually are, and no caller should see another process's old data.
  std::memset(map->base + offset, 0, size);
  Slot& slot = header.slots[index];
  slot.offset = offset;
  slot.size = size;
  slot.owner = CurrentPid();
  InUse(slot).store(1, std::memory_order_release);
  header.nextSlot = static_cast<std::uint32_t>(index + 1) % kSlotCount;
  WORD selector = SelectorOf(index);
  if (handle) *handle = selector;
  return DWORD{selector} << 16;
}

DWORD WOWGlobalUnlockFree16(DWORD address) {
  std::lock_guard guard(gMutex);
  Mapping* map = CurrentMapping();
  int fd = map ? LockDescriptor(*map) : -1;
  if (fd < 0) return address;
  FileLock lock(fd);
  if (!lock.Locked()) return address;
  Slot* slot = SlotOf(*map, address);
  if (!slot) return address;
  InUse(*slot).store(0, std::memory_order_release);
  return 0;
}

void* WOWGetVDMPointer(DWORD address, DWORD size, BOOL protectedMode) {
  if (!protectedMode) return nullptr;
  std::lock_guard guard(gMutex);
  Mapping* map = CurrentMapping();
  if (!map) return nullptr;
  Slot* slot = SlotOf(*map, address);
  auto extent = slot ? ExtentOf(*slot) : std::nullopt;
  if (!extent) return nullptr;
  std::uint64_t offset = address & 0xFFFF;
  if (offset >= extent->size || offset + size > extent->size) return nullptr;
  return map->base + extent->offset + offset;
}

void* WOWGetVDMPointerFix(DWORD address, DWORD size, BOOL protectedMode) {
  // Blocks never move here, so fixing one is only the translation.
  return WOWGetVDMPointer(address, size, protectedMode);
}

void WOWGetVDMPointerUnfix(DWORD /*address*/) {}

namespace host {

DWORD Heap16BlockSize(DWORD address) {
  std::lock_guard guard(gMutex);
  Mapping* map = CurrentMapping();
  if (!map) return 0;
  Slot* slot = SlotOf(*map, address);
  auto extent = slot ? ExtentOf(*slot) : std::nullopt;
  DWORD offset = address & 0xFFFF;
  return extent && offset < extent->size ? extent->size - offset : 0;
}

int Heap16ReclaimDead() {
  std::lock_guard guard(gMutex);
  Mapping* map = CurrentMapping();
  int fd = map ? LockDescriptor(*map) : -1;
  if (fd < 0) return 0;
  FileLock lock(fd);
  return lock.Locked() ? ReclaimDeadLocked(*map->header) : 0;
}

}  // namespace host
}  // namespace win
