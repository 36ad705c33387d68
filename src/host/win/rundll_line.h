#pragma once
// The DLL runner's command line: "Module,Entry rest-of-line". The module is a file of the system
// directory, the entry a function it exports, and everything after the single blank that ends the
// entry's name is handed to the entry unchanged.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace win::host {

struct RunDllLine {
  std::string module;
  std::string entry;
  std::string arguments;
};

// Parses the line strictly; on a malformed one answers none and says why in *error. Refused: no
// comma, an empty module or entry, a module name with blanks or a folder in it (the runner loads
// only from the system directory), an entry that is not a plain C identifier (so a tab or any other
// character where the blank belongs is refused too).
std::optional<RunDllLine> ParseRunDllLine(std::string_view line, std::string* error);

// The host path of a module of the system directory (matched without regard to case), or none
// when no such file is there.
std::optional<std::filesystem::path> FindSystemModule(std::string_view module);

}  // namespace win::host
