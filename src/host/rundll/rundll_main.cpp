// The DLL runner, started as "rundll.exe": loads a module of the system directory and calls one
// of its entries with the rest of the command line. The whole parameter string is argv[1].
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <string>

#include "host/win/files.h"
#include "host/win/host_folder.h"
#include "host/win/paths.h"
#include "host/win/process.h"
#include "host/win/rundll_line.h"

namespace {

// Exit statuses of the runner's own refusals; an entry's status passes through unchanged.
constexpr int kMalformed = 2;
constexpr int kNoModule = 3;
constexpr int kLoadFailed = 4;
constexpr int kNoEntry = 5;
constexpr int kHostRefused = 6;

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "rundll: %s\n", message.c_str());
  return status;
}

// Process exit statuses are 8 bits wide: a non-zero status never becomes 0 on the way out.
int ExitStatus(int status) { return status == 0 ? 0 : (status & 0xFF) != 0 ? status & 0xFF : 1; }

// The entry exported by the module itself. dlsym on a module's handle also searches the libraries
// it pulls in, so "Module,puts" would call the C library's puts with the runner's arguments: only
// a symbol that lies in the named module counts. And only a function: a data object's bytes would
// be jumped into as code.
void* EntryOf(void* module, const std::string& name) {
  void* symbol = dlsym(module, name.c_str());
  if (!symbol) return nullptr;
  link_map* own = nullptr;
  link_map* holder = nullptr;
  ElfW(Sym)* entry = nullptr;
  Dl_info info{};
  if (dlinfo(module, RTLD_DI_LINKMAP, &own) != 0 ||
      dladdr1(symbol, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0 || holder != own ||
      dladdr1(symbol, &info, reinterpret_cast<void**>(&entry), RTLD_DL_SYMENT) == 0 || entry == nullptr) {
    return nullptr;
  }
  const unsigned type = ELF64_ST_TYPE(entry->st_info);
  return type == STT_FUNC || type == STT_GNU_IFUNC ? symbol : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace win::host;
  if (argc != 2) return Fail(kMalformed, "usage: rundll \"Module,Entry arguments\"");
  if (const std::string problem = HostFolderProblem(); !problem.empty()) return Fail(kHostRefused, problem);
  std::string error;
  std::optional<RunDllLine> line = ParseRunDllLine(argv[1], &error);
  if (!line) return Fail(kMalformed, "malformed command line \"" + std::string(argv[1]) + "\": " + error);
  std::optional<std::filesystem::path> path = FindSystemModule(line->module);
  if (!path) return Fail(kNoModule, "module " + line->module + " not found in " + SystemDirectory());
  // Held from before loading until after unloading: the module cannot be deleted meanwhile.
  FileInUseLock inUse(*path);
  if (!inUse.Held()) return Fail(kLoadFailed, "cannot open module " + path->string());
  void* module = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return Fail(kLoadFailed, "cannot load module " + line->module + ": " + dlerror());
  auto entry = reinterpret_cast<RunDllEntry>(EntryOf(module, line->entry));
  if (!entry) {
    dlclose(module);
    return Fail(kNoEntry, "module " + line->module + " has no entry " + line->entry);
  }
  int status = entry(0, reinterpret_cast<win::HINSTANCE>(module), line->arguments.c_str(), win::SW_SHOWNORMAL);
  dlclose(module);
  return ExitStatus(status);
}
