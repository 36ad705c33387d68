/*
 * Answers --help, -h and --version on standard output before a program starts, and derives the
 * command's name from argv[0].
 */
#include "host/win/command_options.h"

#include <cstring>
#include <iostream>

// Set by the build for this file alone, so that a new release rebuilds nothing else.
#ifndef ZELTO_RELEASE
#error "ZELTO_RELEASE is defined by the build"
#endif

namespace win::host {

const char* Release() { return ZELTO_RELEASE; }

std::optional<int> AnswerInformationOption(int argc, char** argv, std::string_view name, std::string_view usage) {
  // Only the first argument is examined, so "prog x --help" goes on normally.
  if (argc < 2 || argv[1] == nullptr) return std::nullopt;
  const std::string_view option = argv[1];
  if (option == "--help" || option == "-h") {
    std::cout << usage;
  } else if (option == "--version") {
    std::cout << name << ' ' << Release() << '\n';
  } else {
    return std::nullopt;
  }
  std::cout.flush();
  return 0;
}

std::string CommandName(const char* argv0, const char* fallback) {
  if (argv0 == nullptr || *argv0 == '\0') return fallback;
  const char* slash = std::strrchr(argv0, '/');
  const char* name = slash ? slash + 1 : argv0;
  // A path ending in a slash, such as "bin/", leaves an empty name and gives the fallback.
  return *name ? name : fallback;
}

}  // namespace win::host
