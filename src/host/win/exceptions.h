#pragma once
// The exception family of the platform's runtime library. Every failure the product reports is
// one of these; the form library shows an escaping one in a message box, except the silent abort.
#include <stdexcept>
#include <string>

namespace win {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The silent abort: ends the current operation and handler and is reported to nobody.
class EAbort : public Exception {
 public:
  EAbort() : Exception("") {}
};

// A text could not be converted (a number expected, something else found).
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A file operation failed (open, read, close, delete of a text file).
class EInOutError : public Exception {
 public:
  EInOutError(std::string message, int errorCode) : Exception(std::move(message)), errorCode_(errorCode) {}
  int ErrorCode() const { return errorCode_; }

 private:
  int errorCode_;
};

// A profile file could not be written.
class EIniFileException : public Exception {
 public:
  using Exception::Exception;
};

// A registry operation of TRegistry failed.
class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace win
