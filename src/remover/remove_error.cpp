/*
 * Turns the removal's error codes into message texts and builds the exception that carries them,
 * with a heading line placed before the code's text.
 */
#include "remover/remove_error.h"

namespace remover {

// keyName is used only for code 1; an unknown code, such as 7, gives "Code: 7".
std::string RemoveErrorText(int code, std::string_view keyName) {
  switch (code) {
    case kErrRegistry:
      return "Could not remove registry entry " + std::string(keyName) + ".";
    case kErrDriverFiles:
      return "Could not remove all driver files. This is not critical because this files will be "
             "overwritten by new driver files.";
    case kErrSystemIni:
      return "Could not update \"system.ini\".";
    case kErrControlIni:
      return "Could not update \"control.ini\".";
    case kErrInfFiles:
      return "Could not delete .inf file(s).";
    default:
      return "Code: " + std::to_string(code);
  }
}

// The full message is built once, here, from the heading line and the code's text.
ERemoveError::ERemoveError(int code, std::string_view keyName)
    : win::Exception("Error while removing Zelto components.\r\n" + RemoveErrorText(code, keyName)), code_(code) {}

}  // namespace remover
