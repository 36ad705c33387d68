#pragma once
// The options that every program of this host answers before it starts anything: --help (or -h)
// prints the program's usage, --version its name and release, both on standard output. Asking
// either lays out, starts and asks nothing, so it is safe on any account.
#include <optional>
#include <string>
#include <string_view>

namespace win::host {

// The release of this host's programs, as the package names it ("3.0.0").
const char* Release();

// When the first argument asks for the usage or the version: prints the answer and gives the exit
// status to end with (0); otherwise nothing, and the program goes on. `name` is the command as
// its user runs it.
std::optional<int> AnswerInformationOption(int argc, char** argv, std::string_view name, std::string_view usage);

// The name the program was started under (argv[0] without its folder: a link's own name, such as
// an installed command's), or `fallback` when there is none.
std::string CommandName(const char* argv0, const char* fallback);

}  // namespace win::host
