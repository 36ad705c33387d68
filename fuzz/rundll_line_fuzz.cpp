// The DLL runner's command line over any bytes: a line that parses names a plain module of the
// system directory and a plain entry, and says exactly what it held; a module is only ever
// looked for inside the system directory.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "host/win/paths.h"
#include "host/win/rundll_line.h"

using namespace win::host;
using zelto::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zelto::fuzz::UseScratchHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<RunDllLine> parsed = ParseRunDllLine(line, &error);
  if (!parsed) {
    Check(!error.empty(), "a refused line says why");
    return 0;
  }
  Check(!parsed->module.empty() && !parsed->entry.empty(), "module and entry are named");
  Check(parsed->module.find_first_of("\\/: \t") == std::string::npos, "the module is a plain file name");
  for (char c : parsed->entry) {
    Check((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_',
          "the entry is a plain identifier");
  }
  const std::string rebuilt = parsed->module + "," + parsed->entry;
  Check(line == rebuilt || line == rebuilt + " " + parsed->arguments, "the parts are exactly the line");
  if (std::optional<std::filesystem::path> module = FindSystemModule(parsed->module)) {
    Check(module->parent_path() == MapPath(SystemDirectory()), "a module is found only in the system directory");
  }
  return 0;
}
