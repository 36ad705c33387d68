#pragma once
// Hands a value from one writer thread to one real-time reader whole: the reader never sees half
// of one value and half of another, neither side waits for the other, nothing is allocated.
//
// Three slots: the writer fills its own and swaps it with the middle one (marked fresh); the
// reader, when the middle one is fresh, swaps it for the slot it read before. Each side touches
// only its own slot, so a value is never written while it is read.
#include <array>
#include <atomic>
#include <cstdint>

namespace vcard {

template <typename T>
class Handover {
 public:
  // Writer (one thread at a time).
  void Publish(const T& value) {
    slots_[back_] = value;
    back_ = middle_.exchange(static_cast<std::uint8_t>(back_ | kFresh), std::memory_order_acq_rel) & kIndex;
  }

  // Reader: true when a value newer than Current() was published; Current() is then that value.
  bool Take() {
    if ((middle_.load(std::memory_order_relaxed) & kFresh) == 0) return false;
    front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndex;
    return true;
  }
  // Reader: the value last taken (a default T before any).
  const T& Current() const { return slots_[front_]; }

 private:
  static constexpr std::uint8_t kIndex = 3, kFresh = 4;
  static_assert(std::atomic<std::uint8_t>::is_always_lock_free);

  std::array<T, 3> slots_{};
  std::atomic<std::uint8_t> middle_{1};
  std::uint8_t back_ = 0;   // the writer's
  std::uint8_t front_ = 2;  // the reader's
};

}  // namespace vcard
