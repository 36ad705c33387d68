#pragma once
// Environment variables set or removed for a scope: each variable gets back, when the object ends,
// the value it had before the object first touched it (or is removed again if it had none), also
// when the test fails or throws. Later changes of the same variable keep its first saved value.
//
//   ScopedEnv env;
//   env.Set("FAKE_DRIVER_MODE", "fail");
//   env.Unset("ZELTO_HOST");
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelto::test {

class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const std::string& name, const std::string& value) { Set(name, value); }
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void Set(const std::string& name, const std::string& value);
  void Unset(const std::string& name);

 private:
  void Save(const std::string& name);

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;  // in the order first touched
};

}  // namespace zelto::test
