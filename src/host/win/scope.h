#pragma once
// Scope objects: work undone when a scope ends by whatever way, also when a handler called inside
// raises. A re-entrancy flag left set would freeze what it guards for good.
#include <utility>

namespace win::host {

// Gives a flag a value for the length of a scope; the flag gets back the value it had before.
class FlagScope {
 public:
  explicit FlagScope(bool& flag, bool during = true) : flag_(flag), before_(std::exchange(flag, during)) {}
  ~FlagScope() { flag_ = before_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool before_;
};

// Runs a callable when the scope ends: `const ScopeExit closeSearch([&] { FindClose(rec); });`
template <typename Callable>
class ScopeExit {
 public:
  explicit ScopeExit(Callable callable) : callable_(std::move(callable)) {}
  ~ScopeExit() { callable_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Callable callable_;
};

}  // namespace win::host
