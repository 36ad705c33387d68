/*
 * Saves each variable's first value before changing it, then restores all saved variables in
 * reverse order of first touch when the object ends.
 */
#include "scoped_env.h"

#include <algorithm>
#include <cstdlib>

namespace zelto::test {

ScopedEnv::~ScopedEnv() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      unsetenv(it->first.c_str());
    }
  }
}

void ScopedEnv::Set(const std::string& name, const std::string& value) {
  Save(name);
  setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnv::Unset(const std::string& name) {
  Save(name);
  unsetenv(name.c_str());
}

void ScopedEnv::Save(const std::string& name) {
  // A variable that is already saved keeps its first value; saving it again would make the
  // destructor restore an intermediate value.
  const bool known = std::any_of(saved_.begin(), saved_.end(), [&](const auto& entry) { return entry.first == name; });
  if (known) return;
  const char* value = std::getenv(name.c_str());
  saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
}

}  // namespace zelto::test
