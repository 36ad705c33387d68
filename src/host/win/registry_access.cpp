// Loading and saving the registry file: a shared flock for look-ups, an exclusive one for
// changes (held from load to save, so concurrent writers in other processes never lose each
// other's change), and a parsed copy kept while the file's stamp stays the same.
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/win/files.h"
#include "host/win/files_internal.h"
#include "host/win/locks.h"
#include "host/win/paths.h"
#include "host/win/registry.h"
#include "host/win/registry_store.h"

namespace win::reg {
namespace {

struct Cache {
  std::string file;
  host::detail::FileStamp stamp;
  Tree tree;
  bool valid = false;
};

std::mutex mutex;  // guards the cache and the damage report; held for a whole operation
Cache cache;
std::string damage;
std::string reportedDamage;

// The registry's lock file. A lock that cannot be taken within the bound fails the call; a lock
// file that cannot be made (no run/ folder) leaves the call unlocked, as it always did.
bool LockRefused(const host::LockFile& lock) { return !lock.Locked() && lock.Error() == ERROR_LOCK_VIOLATION; }

// Brings the cache in step with the file. A damaged or unreadable file is refused, recorded for
// RegistryDamage() and reported once on stderr; it is never replaced.
bool Load() {
  std::string file = host::RegistryFile().string();
  host::detail::FileStamp stamp = host::detail::StampOf(file.c_str());
  if (cache.valid && cache.file == file && cache.stamp == stamp) return true;
  cache.valid = false;
  std::string bytes;
  std::string fault;
  int line = 0;
  Tree tree;
  struct stat entry;
  if (!stamp.exists) {
    // A link that leads nowhere is no empty registry: the next write would replace the link.
    if (::lstat(file.c_str(), &entry) == 0) fault = "a link to a file that does not exist";
  } else if (!host::detail::ReadWholeFile(file.c_str(), bytes)) {
    fault = std::strerror(errno);
  } else if (!Parse(host::Cp1252ToUtf8(bytes), tree, line, fault)) {
    fault = "line " + std::to_string(line) + ": " + fault;
  }
  if (!fault.empty()) {
    damage = file + ", " + fault;
    if (damage != reportedDamage) {
      std::fprintf(stderr, "zelto host: the registry file is damaged and left as it is: %s\n", damage.c_str());
      reportedDamage = damage;
    }
    return false;
  }
  damage.clear();
  // The last good copy of the same file still knows which keys the open handles were opened on.
  if (cache.file == file) {
    KeepIdentities(tree.localMachine, cache.tree.localMachine);
    KeepIdentities(tree.currentUser, cache.tree.currentUser);
  }
  cache = Cache{file, stamp, std::move(tree), true};
  return true;
}

}  // namespace

LONG Read(const std::function<LONG(const Tree&)>& read) {
  std::lock_guard guard(mutex);
  host::LockFile lock(host::RunDir() / "registry.lock", LOCK_SH);
  if (LockRefused(lock)) return ERROR_LOCK_VIOLATION;
  if (!Load()) return ERROR_BADDB;
  return read(cache.tree);
}

LONG Update(const std::function<LONG(Tree&, bool& changed)>& change) {
  std::lock_guard guard(mutex);
  host::LockFile lock(host::RunDir() / "registry.lock", LOCK_EX);
  if (LockRefused(lock)) return ERROR_LOCK_VIOLATION;
  if (!Load()) return ERROR_BADDB;
  Tree tree = cache.tree;
  bool changed = false;
  LONG result = change(tree, changed);
  if (result != ERROR_SUCCESS || !changed) return result;
  DWORD error = ERROR_SUCCESS;
  if (!host::WriteFileAtomically(cache.file, host::Utf8ToCp1252(Serialize(tree)), &error)) {
    return static_cast<LONG>(error);
  }
  cache.tree = std::move(tree);
  cache.stamp = host::detail::StampOf(cache.file.c_str());
  return ERROR_SUCCESS;
}

}  // namespace win::reg

namespace win::host {

std::string RegistryDamage() {
  std::lock_guard guard(reg::mutex);
  return reg::damage;
}

}  // namespace win::host
