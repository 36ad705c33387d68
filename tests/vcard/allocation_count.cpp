#include "vcard/allocation_count.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long* counting = nullptr;
}  // namespace

// Every other form of operator new (nothrow, arrays) comes down to this one; the default
// operator delete frees with free().
void* operator new(std::size_t size) {
  if (counting != nullptr) ++*counting;
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}

namespace vcard::test {

AllocationCount::AllocationCount() : outer_(counting) { counting = &count_; }
AllocationCount::~AllocationCount() { counting = outer_; }

}  // namespace vcard::test
