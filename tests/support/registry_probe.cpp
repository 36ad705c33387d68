/*
 * Each probe builds its own registry object on the given root, so no key stays open between calls.
 */
#include "support/registry_probe.h"

namespace zelto::test {

bool KeyExists(win::HKEY root, const std::string& key) {
  win::TRegistry reg;
  reg.SetRootKey(root);
  return reg.KeyExists(key);
}

std::string ReadValue(win::HKEY root, const std::string& key, const std::string& name) {
  win::TRegistry reg;
  reg.SetRootKey(root);
  if (!reg.OpenKeyReadOnly(key)) return "<no key>";
  return reg.ReadString(name);
}

}  // namespace zelto::test
