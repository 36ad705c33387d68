#pragma once
// The registry: roots HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, and HKEY_CLASSES_ROOT as an alias
// of HKEY_LOCAL_MACHINE\SOFTWARE\Classes (as on Windows 95). Key and value names match without
// regard to case and keep their spelling; subkeys enumerate in stored order. Stored in
// $ZELTO_HOST/registry.reg as REGEDIT4 text (Windows-1252), loaded and saved under an flock,
// saved atomically. A damaged file is refused with its line number and never replaced.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/win/types.h"

namespace win {

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// The Win32 calls answer ERROR_SUCCESS or an error code (ERROR_FILE_NOT_FOUND for a missing key or
// value, ERROR_ACCESS_DENIED for a key marked not deletable, ERROR_BADDB for a damaged file,
// ERROR_KEY_DELETED for a handle whose key was deleted, ERROR_INVALID_PARAMETER for a key or value
// name the registry cannot hold: a line break, more than 255 bytes, a character outside
// Windows-1252, or more than 512 levels below a root).
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, DWORD access, HKEY* result);
LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, char* className, DWORD options, DWORD access,
                     void* security, HKEY* result, DWORD* disposition);
LONG RegCloseKey(HKEY key);
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueExA(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueA(HKEY key, const char* valueName);
// Deletes the named subkey with all its subkeys, depth first (Windows 95 semantics); an empty name
// deletes the key the handle names. A null name answers ERROR_INVALID_PARAMETER, a root
// ERROR_ACCESS_DENIED; both delete nothing.
LONG RegDeleteKeyA(HKEY key, const char* subKey);
LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, char* className,
                   DWORD* classSize, void* lastWrite);
// Values of a key in stored order; name, type and data as RegEnumKeyExA and RegQueryValueExA give
// them (any of type, data and dataSize may be null).
LONG RegEnumValueA(HKEY key, DWORD index, char* valueName, DWORD* valueNameSize, DWORD* reserved, DWORD* type,
                   BYTE* data, DWORD* dataSize);

// The runtime library's registry class. Paths are relative to the current key when they do not
// begin with '\', else relative to the root. Failures answer false (or raise ERegistryException
// where the runtime library raises: writing a value). A damaged registry file is never taken for
// a missing key: every member raises ERegistryException with the damage.
class TRegistry {
 public:
  TRegistry();
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return root_; }
  void SetRootKey(HKEY root);  // closes the current key
  HKEY CurrentKey() const { return current_; }
  const std::string& CurrentPath() const { return currentPath_; }

  bool OpenKey(std::string_view key, bool canCreate);
  bool OpenKeyReadOnly(std::string_view key);
  void CloseKey();
  bool KeyExists(std::string_view key);
  bool CreateKey(std::string_view key);
  bool DeleteKey(std::string_view key);  // with all subkeys; false when refused or missing
  std::vector<std::string> GetKeyNames();  // subkeys of the current key, stored order
  std::vector<std::string> GetValueNames();
  bool ValueExists(std::string_view name);
  bool DeleteValue(std::string_view name);
  std::string ReadString(std::string_view name);  // empty when absent
  std::int32_t ReadInteger(std::string_view name);  // raises ERegistryException when absent
  void WriteString(std::string_view name, std::string_view value);
  void WriteInteger(std::string_view name, std::int32_t value);

 private:
  HKEY root_;
  HKEY current_ = 0;
  std::string currentPath_;
};

namespace host {
// Marks a key (root plus path) as not deletable, standing in for access rights: RegDeleteKeyA of
// it, or of a key above it, fails with ERROR_ACCESS_DENIED and deletes nothing. The mark is kept
// in the registry file.
bool SetKeyDeletable(HKEY root, std::string_view path, bool deletable);
// Why the registry file was last refused ("<file>, line 7: unknown value type"); empty when the
// last load succeeded. While the file is damaged every registry call answers ERROR_BADDB.
std::string RegistryDamage();
}  // namespace host

}  // namespace win
