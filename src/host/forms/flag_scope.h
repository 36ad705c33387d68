#pragma once
// A re-entrancy flag set for the length of a scope. The flag gets back the value it had when the
// scope ends by whatever way, also when a handler called inside raises: a flag left set would
// freeze what it guards (a form's layout, its font inheritance) for good.
#include <utility>

namespace forms::host {

class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag), before_(std::exchange(flag, true)) {}
  ~FlagScope() { flag_ = before_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool before_;
};

}  // namespace forms::host
