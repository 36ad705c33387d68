#pragma once
// The registry as the host keeps it: a tree of keys per root, and its REGEDIT4 text form.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/win/types.h"

namespace win::reg {

struct Value {
  std::string name;  // "" is the key's default value
  DWORD type = 0;
  std::string data;  // REG_SZ: the text without its terminating zero; other types: the bytes
};

struct Key {
  std::string name;
  bool deletable = true;
  std::vector<Value> values;
  std::vector<Key> subkeys;  // in stored order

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
