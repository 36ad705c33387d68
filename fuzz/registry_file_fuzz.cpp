// The registry file's reader and writer over any bytes. A file that reads is written back in a
// form that reads to the same tree; one value changed keeps every other key and value; and a
// file that does not read is refused with a line number inside the file.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "host/win/files.h"
#include "host/win/registry.h"
#include "host/win/registry_store.h"

using namespace win;
using zelto::fuzz::Check;

namespace {

// What the host stores: the tree's text in the file's code page.
std::string Stored(const reg::Tree& tree) { return host::Utf8ToCp1252(reg::Serialize(tree)); }

bool Load(const std::string& bytes, reg::Tree& tree) {
  int line = 0;
  std::string fault;
  return reg::Parse(host::Cp1252ToUtf8(bytes), tree, line, fault);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  reg::Tree tree;
  int line = 0;
  std::string fault;
  const std::string text = host::Cp1252ToUtf8(bytes);
  if (!reg::Parse(text, tree, line, fault)) {
    Check(line >= 1 && !fault.empty(), "a damaged file is reported with a line and a fault");
    Check(static_cast<std::size_t>(line) <= 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
          "the damaged line lies inside the file");
    return 0;
  }
  const std::string once = Stored(tree);
  reg::Tree again;
  Check(Load(once, again), "a written registry file reads");
  Check(Stored(again) == once, "reading and writing again changes nothing");

  // One value set in a key of its own, then taken away: every other key and value is as before.
  reg::Key* software = again.Find(reg::Root::LocalMachine, {"SOFTWARE"});
  Check(software != nullptr, "HKEY_LOCAL_MACHINE\\SOFTWARE is always there");
  reg::Key* fuzz = software->Subkey("ZeltoFuzz");
  if (!fuzz) {
    software->subkeys.push_back(reg::Key("ZeltoFuzz"));
    fuzz = &software->subkeys.back();
  }
  if (fuzz->FindValue("set by the round trip")) return 0;
  fuzz->values.push_back(reg::Value{"set by the round trip", REG_SZ, "line\r\nbreak \"quoted\" \\"});
  reg::Tree changed;
  Check(Load(Stored(again), changed), "a changed registry file reads");
  reg::Key* back = changed.Find(reg::Root::LocalMachine, {"SOFTWARE", "ZeltoFuzz"});
  Check(back != nullptr && !back->values.empty(), "the changed key is there");
  const reg::Value* value = back->FindValue("set by the round trip");
  Check(value && value->data == "line\r\nbreak \"quoted\" \\", "the value set reads back as it was");
  back->values.erase(back->values.begin() + (value - back->values.data()));
  reg::Tree original;
  Check(Load(once, original), "the first file still reads");
  reg::Key* before = original.Find(reg::Root::LocalMachine, {"SOFTWARE", "ZeltoFuzz"});
  if (!before) {
    reg::Key* soft = changed.Find(reg::Root::LocalMachine, {"SOFTWARE"});
    if (back->values.empty() && back->subkeys.empty() && back->deletable) {
      soft->subkeys.erase(soft->subkeys.begin() + (back - soft->subkeys.data()));
    }
  }
  Check(Stored(changed) == once, "a change to one value keeps every other key and value");
  return 0;
}
