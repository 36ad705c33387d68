#include "vcard/allocation_count.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long* counting = nullptr;

void* Allocate(std::size_t size) noexcept {
  if (counting != nullptr) ++*counting;
  return std::malloc(size != 0 ? size : 1);
}
}  // namespace

// The whole family of plain and array forms, with the deletes that pair with them: a sanitizer
// runtime brings its own forms, and a pair of which one half is ours and the other half its own
// frees with the wrong allocator. (The aligned forms stay the runtime's; they pair among themselves.)
void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vcard::test {

AllocationCount::AllocationCount() : outer_(counting) { counting = &count_; }
AllocationCount::~AllocationCount() { counting = outer_; }

}  // namespace vcard::test
