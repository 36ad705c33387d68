#pragma once
// The registry as the host keeps it: a tree of keys per root, and its REGEDIT4 text form.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/win/types.h"

namespace win::reg {

struct Value {
  std::string name;  // "" is the key's default value
  DWORD type = 0;
  std::string data;  // REG_SZ: the text without its terminating zero; other types: the bytes
};

// What a key name may be: the file format holds no line break in a key's header, and the
// original platform allows at most 255 bytes per name and 512 levels below a root. The limits
// keep every walk over a path short and every recursion over the tree shallow.
constexpr std::size_t kMaxKeyNameBytes = 255;
constexpr std::size_t kMaxKeyDepth = 512;
bool ValidKeyName(std::string_view name);
// What a caller may name a key or a value: what the file can hold (a value name may be empty, the
// key's default value, and holds at most 255 bytes too) and nothing the file's code page cannot
// keep: a character outside Windows-1252 would be written as '?' and meet another name on the
// next reload.
bool ValidNewKeyName(std::string_view name);
bool ValidValueName(std::string_view name);

// Tells keys apart that had the same path at different times: an open key whose key was deleted
// must not reach a key created later under the same name. Unique within the process.
std::uint64_t NewKeyIdentity();

struct Key {
  Key() = default;
  explicit Key(std::string keyName) : name(std::move(keyName)) {}

  std::string name;
  bool deletable = true;
  std::vector<Value> values;
  std::vector<Key> subkeys;  // in stored order
  std::uint64_t identity = NewKeyIdentity();  // kept by copies, not stored in the file

  Key* Subkey(std::string_view name);
  const Key* Subkey(std::string_view name) const;
  Value* FindValue(std::string_view name);
  const Value* FindValue(std::string_view name) const;
  bool Deletable() const;  // false when it or a key below it is marked not deletable
};

enum class Root { LocalMachine, CurrentUser };

struct Tree {
  Tree();  // HKEY_LOCAL_MACHINE\SOFTWARE\Classes always exists: it is HKEY_CLASSES_ROOT
  Key localMachine;
  Key currentUser;
  Key& RootKey(Root root) { return root == Root::LocalMachine ? localMachine : currentUser; }
  const Key& RootKey(Root root) const { return root == Root::LocalMachine ? localMachine : currentUser; }
  // The key at path below a root, or null.
  const Key* Find(Root root, const std::vector<std::string>& path) const;
  Key* Find(Root root, const std::vector<std::string>& path);
};

// Gives the keys of `fresh` that have a path in `old` the identity they have there, so that a
// reload of the file keeps the keys that are still there the same keys.
void KeepIdentities(Key& fresh, const Key& old);

// Parses the file's text (UTF-8). On damage answers false with the line number and the fault.
bool Parse(std::string_view text, Tree& tree, int& damagedLine, std::string& fault);
std::string Serialize(const Tree& tree);  // UTF-8 text, CR-LF line ends

// Runs a look-up on the registry as stored, under a shared lock on the registry file. Answers
// what `read` answers, or ERROR_BADDB when the file is damaged.
LONG Read(const std::function<LONG(const Tree&)>& read);
// Runs a change under the exclusive lock and saves the tree atomically when the change answers
// ERROR_SUCCESS and sets `changed`. A refused save answers its error and stores nothing.
LONG Update(const std::function<LONG(Tree&, bool& changed)>& change);

}  // namespace win::reg
