/*
 * Splits a parameter string into arguments for posix_spawn, keeping double-quoted blanks but
 * treating backslashes as plain characters.
 */
#include "host/win/process_args.h"

namespace win::host {

std::vector<std::string> SplitParameters(std::string_view parameters) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (char c : parameters) {
    if (c == '"') {
      // Quotes may open mid-word: a"b c"d yields the one argument ab cd.
      quoted = !quoted;
      inArgument = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inArgument) args.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) args.push_back(std::move(current));
  return args;
}

}  // namespace win::host
