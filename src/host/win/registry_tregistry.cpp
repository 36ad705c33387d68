// The runtime library's TRegistry on top of the registry calls.
#include <vector>

#include "host/win/exceptions.h"
#include "host/win/registry.h"

namespace win {
namespace {

// A key without a leading backslash is relative; an empty key counts as relative too.
bool IsRelative(std::string_view key) { return !key.starts_with('\\'); }

// Strips exactly one leading backslash, so "\Software\A" becomes "Software\A", while a relative
// key is returned as given.
std::string WithoutRoot(std::string_view key) {
  return std::string(IsRelative(key) ? key : key.substr(1));
}

std::string Quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

// A damaged registry file is an error to every caller, never "key missing": a caller that took it
// for a missing key would skip its work and report success.
// Nor is a registry that another program holds locked for longer than any change takes.
LONG Checked(LONG result) {
  if (result == static_cast<LONG>(ERROR_BADDB)) {
    throw ERegistryException("Die Registrierung ist beschädigt: " + host::RegistryDamage());
  }
  if (result == static_cast<LONG>(ERROR_LOCK_VIOLATION)) {
    throw ERegistryException("Die Registrierung ist von einem anderen Programm gesperrt");
  }
  // Every other code is passed back unchanged, so each caller compares it with ERROR_SUCCESS and
  // decides for itself between returning false and throwing.
  return result;
}

// A relative path starts at the current key when one is open, else at the root.
HKEY BaseKey(const TRegistry& reg, std::string_view key) {
  // An absolute key always starts at root_, even when a key is open: with "Software\A" open,
  // "\Software" still opens root\Software.
  return IsRelative(key) && reg.CurrentKey() ? reg.CurrentKey() : reg.RootKey();
}

}  // namespace

// Starts under HKEY_CURRENT_USER with no key open, so current_ is 0 and the relative paths below
// start at the root.
TRegistry::TRegistry() : root_(HKEY_CURRENT_USER) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY root) {
  // The open key and its recorded path belong to the old root, so they are dropped before the root
  // changes.
  CloseKey();
  root_ = root;
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
  std::string path = WithoutRoot(key);
  HKEY opened = 0;
  // Only a non-empty path is created; an empty one, such as "" or "\", goes to RegOpenKeyExA even
  // when canCreate is set.
  LONG result = canCreate && !path.empty()
                    ? Checked(RegCreateKeyExA(BaseKey(*this, key), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                              KEY_ALL_ACCESS, nullptr, &opened, nullptr))
                    : Checked(RegOpenKeyExA(BaseKey(*this, key), path.c_str(), 0, KEY_ALL_ACCESS, &opened));
  if (result != ERROR_SUCCESS) return false;
  // The recorded path is always absolute from the root without its backslash: with "Software"
  // open, "Vendor" records "Software\Vendor".
  if (IsRelative(key) && !currentPath_.empty()) path = currentPath_ + "\\" + path;
  // The old key is closed only after the new one opened, so a failed open leaves the previous key
  // and path in place; CloseKey clears currentPath_, which is why the path is built first.
  CloseKey();
  current_ = opened;
  currentPath_ = path;
  return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key) {
  std::string path = WithoutRoot(key);
  HKEY opened = 0;
  // Same steps as OpenKey, but the handle carries only KEY_READ access and nothing is ever
  // created.
  if (Checked(RegOpenKeyExA(BaseKey(*this, key), path.c_str(), 0, KEY_READ, &opened)) != ERROR_SUCCESS) return false;
  if (IsRelative(key) && !currentPath_.empty()) path = currentPath_ + "\\" + path;
  CloseKey();
  current_ = opened;
  currentPath_ = path;
  return true;
}

void TRegistry::CloseKey() {
  // A call with no key open does nothing, which the destructor and SetRootKey rely on.
  if (current_) RegCloseKey(current_);
  current_ = 0;
  currentPath_.clear();
}

bool TRegistry::KeyExists(std::string_view key) {
  HKEY opened = 0;
  // The key is opened and closed again at once, so the current key stays as it was; access denied
  // or any other failure apart from damage and locking reads as false.
  if (Checked(RegOpenKeyExA(BaseKey(*this, key), WithoutRoot(key).c_str(), 0, KEY_READ, &opened)) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(opened);
  return true;
}

bool TRegistry::CreateKey(std::string_view key) {
  HKEY created = 0;
  // The created handle is closed at once; the current key is not changed to the new key.
  if (Checked(RegCreateKeyExA(BaseKey(*this, key), WithoutRoot(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &created, nullptr)) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(created);
  return true;
}

bool TRegistry::DeleteKey(std::string_view key) {
  return Checked(RegDeleteKeyA(BaseKey(*this, key), WithoutRoot(key).c_str())) == ERROR_SUCCESS;
}

namespace {

// The names an enumeration (of subkeys or values) yields, index by index, until it ends.
template <typename EnumAt>
std::vector<std::string> EnumeratedNames(HKEY key, EnumAt enumAt) {
  std::vector<std::string> names;
  char name[1024];
  // With no key open the loop never runs and the list is empty; otherwise any result other than
  // success, normally ERROR_NO_MORE_ITEMS, ends it.
  for (DWORD index = 0; key; ++index) {
    // The call overwrites size with the length of the name it wrote, so it is reset before each
    // index and then used as that name's length.
    DWORD size = sizeof name;
    if (enumAt(index, name, &size) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

}  // namespace

std::vector<std::string> TRegistry::GetKeyNames() {
  return EnumeratedNames(current_, [this](DWORD index, char* name, DWORD* size) {
    return Checked(RegEnumKeyExA(current_, index, name, size, nullptr, nullptr, nullptr, nullptr));
  });
}

std::vector<std::string> TRegistry::GetValueNames() {
  return EnumeratedNames(current_, [this](DWORD index, char* name, DWORD* size) {
    return Checked(RegEnumValueA(current_, index, name, size, nullptr, nullptr, nullptr, nullptr));
  });
}

bool TRegistry::ValueExists(std::string_view name) {
  // Copied so the name passed to the call ends in a NUL, which a string_view need not have.
  std::string valueName(name);
  return current_ &&
         Checked(RegQueryValueExA(current_, valueName.c_str(), nullptr, nullptr, nullptr, nullptr)) == ERROR_SUCCESS;
}

bool TRegistry::DeleteValue(std::string_view name) {
  return current_ && Checked(RegDeleteValueA(current_, std::string(name).c_str())) == ERROR_SUCCESS;
}

std::string TRegistry::ReadString(std::string_view name) {
  std::string valueName(name);
  DWORD type = REG_NONE;
  DWORD size = 0;
  // No open key, a missing value and a zero-length value all read as "".
  if (!current_ ||
      Checked(RegQueryValueExA(current_, valueName.c_str(), nullptr, &type, nullptr, &size)) != ERROR_SUCCESS ||
      size == 0) {
    return {};
  }
  // The type is checked only once the value is known to exist, so a missing name gives "" but a
  // DWORD under that name throws.
  if (type != REG_SZ) throw ERegistryException("Ungültiger Datentyp für " + Quoted(name));
  std::string text(size, '\0');
  if (Checked(RegQueryValueExA(current_, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                               &size)) != ERROR_SUCCESS) {
    throw ERegistryException("Fehler beim Lesen der Daten für " + Quoted(name));
  }
  // Data is cut at its first NUL: the stored bytes "abc\0", size 4, give "abc"; data without a NUL
  // keeps all size bytes.
  text.resize(text.find('\0') == std::string::npos ? size : text.find('\0'));
  return text;
}

std::int32_t TRegistry::ReadInteger(std::string_view name) {
  std::string valueName(name);
  DWORD type = REG_NONE;
  std::int32_t number = 0;
  DWORD size = sizeof number;
  LONG result = current_ ? Checked(RegQueryValueExA(current_, valueName.c_str(), nullptr, &type,
                                                    reinterpret_cast<BYTE*>(&number), &size))
                         : ERROR_INVALID_HANDLE;
  // A non-DWORD value of up to four bytes succeeds and is turned into ERROR_BADKEY, a longer one
  // yields ERROR_MORE_DATA; both report a wrong type, while a missing value or no open key throws
  // a read error instead of returning 0.
  if (result == ERROR_SUCCESS && type != REG_DWORD) result = ERROR_BADKEY;
  if (result == ERROR_BADKEY || result == ERROR_MORE_DATA) {
    throw ERegistryException("Ungültiger Datentyp für " + Quoted(name));
  }
  if (result != ERROR_SUCCESS) throw ERegistryException("Fehler beim Lesen der Daten für " + Quoted(name));
  return number;
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
  std::string text(value);
  LONG result =
      current_
          ? Checked(RegSetValueExA(current_, std::string(name).c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1)))
          : ERROR_INVALID_HANDLE;
  if (result != ERROR_SUCCESS) throw ERegistryException("Fehler beim Setzen der Daten für " + Quoted(name));
}

void TRegistry::WriteInteger(std::string_view name, std::int32_t value) {
  LONG result = current_ ? Checked(RegSetValueExA(current_, std::string(name).c_str(), 0, REG_DWORD,
                                                  reinterpret_cast<const BYTE*>(&value), sizeof value))
                         : ERROR_INVALID_HANDLE;
  if (result != ERROR_SUCCESS) throw ERegistryException("Fehler beim Setzen der Daten für " + Quoted(name));
}

}  // namespace win
