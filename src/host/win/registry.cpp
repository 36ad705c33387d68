// The registry calls. Open keys live in a per-process table and name their key by root and path,
// so every call sees the registry file as it is now, whichever process changed it.
#include "host/win/registry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "host/win/registry_store.h"

namespace win {
namespace {

using reg::Root;
using reg::Tree;

constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr HKEY kFirstHandle = 0x1000;

struct OpenKey {
  Root root = Root::LocalMachine;
  std::vector<std::string> path;
  DWORD access = KEY_ALL_ACCESS;
  std::uint64_t identity = 0;  // of the key it was opened on
};

std::mutex handlesMutex;
std::map<HKEY, OpenKey> handles;
HKEY lastHandle = kFirstHandle;

// Where a call's key lies: the key of the handle (which must still exist) plus the subkey path.
struct Location {
  Root root = Root::LocalMachine;
  std::vector<std::string> path;
  std::size_t baseLength = 0;  // the part of path that the handle itself names
  DWORD access = KEY_ALL_ACCESS;
  bool predefinedBase = false;
  std::uint64_t baseIdentity = 0;  // the handle's key; 0 for a predefined key
};

LONG Resolve(HKEY key, const char* subKey, Location& where) {
  where = Location{};
  switch (key) {
    case HKEY_LOCAL_MACHINE: where.predefinedBase = true; break;
    case HKEY_CURRENT_USER:
      where.root = Root::CurrentUser;
      where.predefinedBase = true;
      break;
    case HKEY_CLASSES_ROOT:
      // Windows 95 keeps the classes under the local machine's software key.
      where.path = {"SOFTWARE", "Classes"};
      where.predefinedBase = true;
      break;
    default: {
      std::lock_guard lock(handlesMutex);
      auto found = handles.find(key);
      if (found == handles.end()) return ERROR_INVALID_HANDLE;
      where.root = found->second.root;
      where.path = found->second.path;
      where.access = found->second.access;
      where.baseIdentity = found->second.identity;
    }
  }
  where.baseLength = where.path.size();
  std::string_view rest = subKey ? subKey : "";
  while (!rest.empty()) {
    std::size_t end = std::min(rest.find('\\'), rest.size());
    if (end > 0) {
      // A name the file cannot hold is refused before it can reach the file.
      if (!reg::ValidNewKeyName(rest.substr(0, end))) return ERROR_INVALID_PARAMETER;
      if (where.path.size() == reg::kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
      where.path.emplace_back(rest.substr(0, end));
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return ERROR_SUCCESS;
}

// The handle's own key must still be the key it was opened on: deleted, it stays deleted for the
// handle, also when a key of the same name is created again.
LONG CheckBase(const Tree& tree, const Location& where) {
  std::vector<std::string> base(where.path.begin(), where.path.begin() + static_cast<long>(where.baseLength));
  const reg::Key* key = tree.Find(where.root, base);
  if (!key || (!where.predefinedBase && key->identity != where.baseIdentity)) return ERROR_KEY_DELETED;
  return ERROR_SUCCESS;
}

HKEY NewHandle(const Location& where, DWORD access, std::uint64_t identity) {
  std::lock_guard lock(handlesMutex);
  HKEY handle = lastHandle += 4;
  handles[handle] = OpenKey{where.root, where.path, access, identity};
  return handle;
}

std::string Bytes(const reg::Value& value) {
  return value.type == REG_SZ ? value.data + '\0' : value.data;
}

// Copies bytes the way RegQueryValueExA does: the size alone without a buffer, ERROR_MORE_DATA
// with the size needed when the buffer is too small.
LONG CopyData(const std::string& bytes, BYTE* data, DWORD* size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  if (!size) return ERROR_SUCCESS;
  DWORD available = *size;
  *size = static_cast<DWORD>(bytes.size());
  if (!data) return ERROR_SUCCESS;
  if (available < bytes.size()) return ERROR_MORE_DATA;
  std::memcpy(data, bytes.data(), bytes.size());
  return ERROR_SUCCESS;
}

LONG CopyName(const std::string& name, char* buffer, DWORD* size) {
  if (!buffer || !size) return ERROR_INVALID_PARAMETER;
  if (*size <= name.size()) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Runs a look-up on the key a handle (and subkey) names.
template <class F>
LONG ReadKey(HKEY key, const char* subKey, F&& read) {
  Location where;
  if (LONG error = Resolve(key, subKey, where)) return error;
  return reg::Read([&](const Tree& tree) -> LONG {
    if (LONG error = CheckBase(tree, where)) return error;
    const reg::Key* found = tree.Find(where.root, where.path);
    return found ? read(*found) : ERROR_FILE_NOT_FOUND;
  });
}

// Changes the values of the key a handle names.
template <class F>
LONG ChangeValues(HKEY key, F&& change) {
  Location where;
  if (LONG error = Resolve(key, nullptr, where)) return error;
  if (!(where.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return reg::Update([&](Tree& tree, bool& changed) -> LONG {
    if (LONG error = CheckBase(tree, where)) return error;
    return change(*tree.Find(where.root, where.path), changed);
  });
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD, DWORD access, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  Location where;
  if (LONG error = Resolve(key, subKey, where)) return error;
  std::uint64_t identity = 0;
  LONG error = ReadKey(key, subKey, [&identity](const reg::Key& found) -> LONG {
    identity = found.identity;
    return ERROR_SUCCESS;
  });
  if (error == ERROR_SUCCESS) *result = NewHandle(where, access, identity);
  return error;
}

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD, char*, DWORD, DWORD access, void*, HKEY* result,
                     DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  Location where;
  if (LONG error = Resolve(key, subKey, where)) return error;
  bool created = false;
  std::uint64_t identity = 0;
  // As on the original platform, a key opened only for reading can have subkeys created below it.
  LONG error = reg::Update([&](Tree& tree, bool& changed) -> LONG {
    if (LONG error = CheckBase(tree, where)) return error;
    reg::Key* current = &tree.RootKey(where.root);
    for (const std::string& part : where.path) {
      reg::Key* next = current->Subkey(part);
      if (!next) {
        current->subkeys.push_back(reg::Key(part));
        next = &current->subkeys.back();
        created = true;
      }
      current = next;
    }
    identity = current->identity;
    changed = created;
    return ERROR_SUCCESS;
  });
  if (error != ERROR_SUCCESS) return error;
  *result = NewHandle(where, access, identity);
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
  std::lock_guard lock(handlesMutex);
  return handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  std::string name = valueName ? valueName : "";
  return ReadKey(key, nullptr, [&](const reg::Key& found) -> LONG {
    const reg::Value* value = found.FindValue(name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (type) *type = value->type;
    return CopyData(Bytes(*value), data, size);
  });
}

LONG RegSetValueExA(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  if (type == REG_SZ) bytes.resize(std::min(bytes.size(), bytes.find('\0')));
  std::string name = valueName ? valueName : "";
  // A name the file cannot hold is refused before it can reach the file.
  if (!reg::ValidValueName(name)) return ERROR_INVALID_PARAMETER;
  return ChangeValues(key, [&](reg::Key& found, bool& changed) -> LONG {
    if (reg::Value* value = found.FindValue(name)) {
      changed = value->type != type || value->data != bytes;
      value->type = type;
      value->data = std::move(bytes);
    } else {
      found.values.push_back(reg::Value{name, type, std::move(bytes)});
      changed = true;
    }
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValueA(HKEY key, const char* valueName) {
  std::string name = valueName ? valueName : "";
  return ChangeValues(key, [&](reg::Key& found, bool& changed) -> LONG {
    const reg::Value* value = found.FindValue(name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    found.values.erase(found.values.begin() + (value - found.values.data()));
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteKeyA(HKEY key, const char* subKey) {
  // As on the platform, only a missing name is refused; an empty one names the handle's own key,
  // which goes with everything below it. A root itself is never deleted.
  if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
  Location where;
  if (LONG error = Resolve(key, subKey, where)) return error;
  if (where.path.empty() || (where.predefinedBase && where.path.size() == where.baseLength)) return ERROR_ACCESS_DENIED;
  return reg::Update([&](Tree& tree, bool& changed) -> LONG {
    if (LONG error = CheckBase(tree, where)) return error;
    std::vector<std::string> parentPath(where.path.begin(), where.path.end() - 1);
    reg::Key* parent = tree.Find(where.root, parentPath);
    const reg::Key* target = parent ? parent->Subkey(where.path.back()) : nullptr;
    if (!target) return ERROR_FILE_NOT_FOUND;
    // Windows 95 deletes the subkeys too; a key marked not deletable anywhere below refuses the
    // whole deletion, so nothing is half deleted.
    if (!target->Deletable()) return ERROR_ACCESS_DENIED;
    parent->subkeys.erase(parent->subkeys.begin() + (target - parent->subkeys.data()));
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, char* className, DWORD* classSize,
                   void*) {
  return ReadKey(key, nullptr, [&](const reg::Key& found) -> LONG {
    if (index >= found.subkeys.size()) return ERROR_NO_MORE_ITEMS;
    if (LONG error = CopyName(found.subkeys[index].name, name, nameSize)) return error;
    if (classSize) {
      if (className && *classSize) className[0] = '\0';
      *classSize = 0;
    }
    return ERROR_SUCCESS;
  });
}

LONG RegEnumValueA(HKEY key, DWORD index, char* valueName, DWORD* valueNameSize, DWORD*, DWORD* type, BYTE* data,
                   DWORD* dataSize) {
  return ReadKey(key, nullptr, [&](const reg::Key& found) -> LONG {
    if (index >= found.values.size()) return ERROR_NO_MORE_ITEMS;
    const reg::Value& value = found.values[index];
    if (LONG error = CopyName(value.name, valueName, valueNameSize)) return error;
    if (type) *type = value.type;
    return CopyData(Bytes(value), data, dataSize);
  });
}

namespace host {

bool SetKeyDeletable(HKEY root, std::string_view path, bool deletable) {
  Location where;
  if (Resolve(root, std::string(path).c_str(), where) != ERROR_SUCCESS) return false;
  return reg::Update([&](Tree& tree, bool& changed) -> LONG {
           reg::Key* found = tree.Find(where.root, where.path);
           if (!found) return ERROR_FILE_NOT_FOUND;
           changed = found->deletable != deletable;
           found->deletable = deletable;
           return ERROR_SUCCESS;
         }) == ERROR_SUCCESS;
}

}  // namespace host
}  // namespace win
