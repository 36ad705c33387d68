#pragma once
// What a control tells the automation channel about its state: typed name/value pairs that the
// channel writes out as JSON.
#include <cstdint>
#include <string>
#include <vector>

namespace forms::host {

class StateWriter {
 public:
  virtual void Bool(const std::string& name, bool value) = 0;
  virtual void Int(const std::string& name, std::int64_t value) = 0;
  virtual void Text(const std::string& name, const std::string& value) = 0;
  virtual void Texts(const std::string& name, const std::vector<std::string>& values) = 0;
  virtual void Ints(const std::string& name, const std::vector<std::int64_t>& values) = 0;

 protected:
  ~StateWriter() = default;
};

}  // namespace forms::host
