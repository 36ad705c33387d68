#pragma once
// The removal procedure's exception: a code, and for code 1 the registry key that could not be
// deleted, from which the message is built.
#include <string>
#include <string_view>

#include "host/win/exceptions.h"

namespace remover {

constexpr int kErrRegistry = 1;
constexpr int kErrDriverFiles = 2;  // never raised: its text is shown on its own as information
constexpr int kErrSystemIni = 3;
constexpr int kErrControlIni = 4;
constexpr int kErrInfFiles = 5;

// The text of a code alone, without the heading line.
std::string RemoveErrorText(int code, std::string_view keyName = {});

class ERemoveError : public win::Exception {
 public:
  explicit ERemoveError(int code, std::string_view keyName = {});
  int Code() const { return code_; }

 private:
  int code_;
};

}  // namespace remover
