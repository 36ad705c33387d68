#pragma once
// What the fuzz harnesses share: a scratch host folder for the process, and the check that ends
// a run when an invariant fails (the fuzzer then keeps the input that broke it; the replay
// driver names the file).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelto::fuzz {

// Makes a fresh host folder for the process (ZELTO_HOST, an owner-only XDG_RUNTIME_DIR) and
// removes it when the process ends. Idempotent.
void UseScratchHost();

// Ends the process with the message: an invariant did not hold.
[[noreturn]] void Fail(std::string_view what);
inline void Check(bool holds, std::string_view what) {
  if (!holds) Fail(what);
}

// Reads a fuzz input piece by piece; past its end every read answers zeros / empty text.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return used_ >= size_; }
  std::uint8_t Byte() { return used_ < size_ ? data_[used_++] : 0; }
  std::uint32_t Word() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return value;
  }
  // Up to `most` bytes, as many as the next byte says.
  std::string Text(std::size_t most) {
    std::size_t length = std::min<std::size_t>(Byte(), most);
    length = std::min(length, size_ - std::min(used_, size_));
    std::string text(reinterpret_cast<const char*>(data_ + used_), length);
    used_ += length;
    return text;
  }
  std::string_view Rest() {
    std::string_view rest(reinterpret_cast<const char*>(data_ + std::min(used_, size_)),
                          size_ - std::min(used_, size_));
    used_ = size_;
    return rest;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t used_ = 0;
};

}  // namespace zelto::fuzz
