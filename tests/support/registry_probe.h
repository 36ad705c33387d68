#pragma once
// Looks into the host's registry from tests.
#include <string>

#include "host/win/registry.h"

namespace zelto::test {

bool KeyExists(win::HKEY root, const std::string& key);
// The string value, or "<no key>" when the key is missing.
std::string ReadValue(win::HKEY root, const std::string& key, const std::string& name);

}  // namespace zelto::test
