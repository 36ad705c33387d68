#pragma once
// Counts the allocations that this thread makes through operator new while the object lives (the
// test program replaces the global operator new to count them).
namespace vcard::test {

class AllocationCount {
 public:
  AllocationCount();
  ~AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;
  long Count() const { return count_; }

 private:
  long count_ = 0;
  long* outer_;
};

}  // namespace vcard::test
