#pragma once
// Splitting a ShellExecute parameter string into a program's arguments.
#include <string>
#include <string_view>
#include <vector>

namespace win::host {

// Arguments are separated by blanks or tabs; a double-quoted stretch keeps its blanks (the quotes
// themselves are dropped, "" is an empty argument). No backslash escapes: Windows paths keep their
// backslashes.
std::vector<std::string> SplitParameters(std::string_view parameters);

}  // namespace win::host
