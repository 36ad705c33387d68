// The registry tree and its REGEDIT4 text form. A key marked not deletable carries the host's
// comment line right below its header; other comments are not kept.
#include "host/win/registry_store.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <utility>

#include "host/win/files.h"
#include "host/win/files_internal.h"
#include "host/win/names.h"
#include "host/win/registry.h"

namespace win::reg {
namespace {

using host::EqualNoCase;

constexpr std::string_view kSignature = "REGEDIT4";
// Parse recognises the mark only as a whole trimmed line of exactly this text; any other spelling
// counts as an ordinary comment and is dropped on the next save.
constexpr std::string_view kNotDeletable = "; zelto-host: not deletable";
constexpr std::string_view kLocalMachine = "HKEY_LOCAL_MACHINE";
constexpr std::string_view kCurrentUser = "HKEY_CURRENT_USER";
constexpr std::string_view kClassesRoot = "HKEY_CLASSES_ROOT";

// A single template serves the const and non-const Subkey overloads: a linear, case-insensitive
// scan that answers the first match in stored order, or null.
template <class K>
auto FindSubkey(K& key, std::string_view name) -> decltype(&key.subkeys.front()) {
  for (auto& subkey : key.subkeys) {
    if (EqualNoCase(subkey.name, name)) return &subkey;
  }
  return nullptr;
}

// Same scan as FindSubkey, over the key's values; an empty name finds the default value.
template <class K>
auto FindValueIn(K& key, std::string_view name) -> decltype(&key.values.front()) {
  for (auto& value : key.values) {
    if (EqualNoCase(value.name, name)) return &value;
  }
  return nullptr;
}

// Finds or appends. An appended key goes last, keeping stored order. The reference stays good only
// until another subkey is added to the same key.
Key& Child(Key& key, std::string_view name) {
  if (Key* found = key.Subkey(name)) return *found;
  key.subkeys.push_back(Key(std::string(name)));
  return key.subkeys.back();
}

// Splits at every backslash and keeps empty parts: "A\B" gives "A","B"; "A\" gives "A",""; ""
// gives one empty part. The loop runs while start <= size so that a final empty part is still
// produced.
std::vector<std::string> Split(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = std::min(path.find('\\', start), path.size());
    parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// --- writing

void AppendQuoted(std::string& out, std::string_view text) {
  // ParseQuoted undoes exactly these four escapes, so any name or text survives a save and reload.
  out += '"';
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      // Line breaks would end the line; REGEDIT4 has no form for them, so the host escapes them.
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  out += '"';
}

// An empty name is the default value and is written as @. A REG_DWORD whose data is not exactly 4
// bytes falls through to the hex(4): form, so it is not lost.
void AppendValue(std::string& out, const Value& value) {
  if (value.name.empty()) {
    out += '@';
  } else {
    AppendQuoted(out, value.name);
  }
  out += '=';
  char hex[16];
  if (value.type == REG_SZ) {
    AppendQuoted(out, value.data);
  } else if (value.type == REG_DWORD && value.data.size() == 4) {
    std::uint32_t number = 0;
    // The data is little-endian: bytes 78 56 34 12 become dword:12345678.
    for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(value.data[i]);
    std::snprintf(hex, sizeof hex, "dword:%08x", number);
    out += hex;
  } else {
    if (value.type == REG_BINARY) {
      out += "hex:";
    } else {
      // The type is hexadecimal in the file, as the reader takes it ("hex(b):" is type 11).
      std::snprintf(hex, sizeof hex, "hex(%x):", static_cast<unsigned>(value.type));
      out += hex;
    }
    // All bytes go on one line; Parse also accepts continued lines, but this writer never produces
    // them.
    for (std::size_t i = 0; i < value.data.size(); ++i) {
      std::snprintf(hex, sizeof hex, i ? ",%02x" : "%02x", static_cast<unsigned char>(value.data[i]));
      out += hex;
    }
  }
  out += "\r\n";
}

// `path` grows and shrinks by one name per level, so a deep key costs no copy of its whole path.
void AppendKey(std::string& out, const Key& key, std::string& path, bool isRoot) {
  // A root key with no values and no mark gets no header. Its subkeys still carry full paths, and
  // ParseHeader rebuilds the root from those paths.
  if (!isRoot || !key.values.empty() || !key.deletable) {
    out.append("[").append(path).append("]\r\n");
    if (!key.deletable) out.append(kNotDeletable).append("\r\n");
    for (const Value& value : key.values) AppendValue(out, value);
    out += "\r\n";
  }
  // Each child appends its own name and then trims path back, so siblings never see each other's
  // names.
  for (const Key& subkey : key.subkeys) {
    std::size_t length = path.size();
    path.append("\\").append(subkey.name);
    AppendKey(out, subkey, path, false);
    path.resize(length);
  }
}

// --- reading

struct Damage {
  std::string fault;
};

// Consumes text through the closing quote and leaves the rest in text for the caller. A backslash
// as the last character breaks out of the loop and is reported as a missing closing quote.
std::string ParseQuoted(std::string_view& text) {
  if (!text.starts_with('"')) throw Damage{"a quoted text was expected"};
  std::string out;
  std::size_t i = 1;
  for (; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) break;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: throw Damage{"unknown escape \\" + std::string(1, text[i])};
    }
  }
  if (i >= text.size()) throw Damage{"the closing quote is missing"};
  text.remove_prefix(i + 1);
  return out;
}

// Reads up to two hex digits per byte: "a,1f" gives 0x0a,0x1f. Empty text gives no bytes, so
// "hex:" is an empty binary value.
std::string ParseHexBytes(std::string_view text) {
  std::string bytes;
  while (!text.empty()) {
    unsigned byte = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + std::min<std::size_t>(2, text.size()), byte, 16);
    std::size_t used = static_cast<std::size_t>(end - text.data());
    if (error != std::errc() || used == 0) throw Damage{"a hexadecimal byte was expected"};
    bytes += static_cast<char>(byte);
    text.remove_prefix(used);
    if (text.empty()) break;
    // A comma with nothing after it is refused, as is any separator other than a comma.
    if (text[0] != ',' || text.size() == 1) throw Damage{"bytes must be separated by commas"};
    text.remove_prefix(1);
  }
  return bytes;
}

Value ParseValue(std::string_view line) {
  Value value;
  if (line.starts_with('@')) {
    line.remove_prefix(1);
  } else {
    value.name = ParseQuoted(line);
  }
  if (!line.starts_with('=')) throw Damage{"'=' was expected after the value name"};
  line.remove_prefix(1);
  if (line.starts_with('"')) {
    value.type = REG_SZ;
    value.data = ParseQuoted(line);
    if (!line.empty()) throw Damage{"text follows the value"};
  } else if (line.starts_with("dword:")) {
    line.remove_prefix(6);
    std::uint32_t number = 0;
    auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), number, 16);
    // An empty field, trailing text, more than 8 digits (even leading zeros) and an overflow are
    // all refused.
    if (error != std::errc() || end != line.data() + line.size() || line.empty() || line.size() > 8) {
      throw Damage{"a dword needs up to 8 hexadecimal digits"};
    }
    value.type = REG_DWORD;
    // Stored low byte first, matching how AppendValue reads the data back.
    for (int i = 0; i < 4; ++i) value.data += static_cast<char>((number >> (8 * i)) & 0xFF);
  } else if (line.starts_with("hex:")) {
    value.type = REG_BINARY;
    value.data = ParseHexBytes(line.substr(4));
  } else if (line.starts_with("hex(")) {
    // The type between "hex(" and "):" is hexadecimal: "hex(b):" gives 11. With no "):", the range
    // is bounded by the line end and the close check then refuses the line.
    std::size_t close = line.find("):");
    auto [end, error] = std::from_chars(line.data() + 4, line.data() + std::min(close, line.size()), value.type, 16);
    if (close == std::string_view::npos || error != std::errc() || end != line.data() + close) {
      throw Damage{"hex(type): expected"};
    }
    value.data = ParseHexBytes(line.substr(close + 2));
  } else {
    throw Damage{"unknown value type"};
  }
  return value;
}

// The caller guarantees a leading '['. "[]" yields one empty part and is refused as an unknown
// root.
Key& ParseHeader(Tree& tree, std::string_view line) {
  if (!line.ends_with(']')) throw Damage{"the key name lacks its ']'"};
  std::string_view path = line.substr(1, line.size() - 2);
  if (path.starts_with('-')) throw Damage{"a key deletion has no place in the registry file"};
  std::vector<std::string> parts = Split(path);
  Key* key = nullptr;
  if (EqualNoCase(parts[0], kLocalMachine)) {
    key = &tree.localMachine;
  } else if (EqualNoCase(parts[0], kCurrentUser)) {
    key = &tree.currentUser;
  } else if (EqualNoCase(parts[0], kClassesRoot)) {
    // Serialize never writes this root, so these keys are saved under
    // HKEY_LOCAL_MACHINE\SOFTWARE\Classes from then on.
    key = &Child(Child(tree.localMachine, "SOFTWARE"), "Classes");
  } else {
    throw Damage{"unknown root key " + parts[0]};
  }
  // The depth is counted without the root name, so exactly 512 names below a root are accepted.
  if (parts.size() - 1 > kMaxKeyDepth) throw Damage{"the key lies deeper than the registry allows"};
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].empty()) throw Damage{"empty key name in the path"};
    if (!ValidKeyName(parts[i])) throw Damage{"a key name is longer than the registry allows"};
    key = &Child(*key, parts[i]);
  }
  return *key;
}

// Dropping the CR lets files with CR-LF and with LF line ends parse alike.
std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

// A name of up to 255 UTF-8 bytes passes without conversion. A longer one is measured in
// Windows-1252, where each character takes one byte.
bool ValidKeyName(std::string_view name) {
  if (name.empty() || name.find_first_of("\r\n") != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return false;
  }
  // Counted as the file stores it, one byte per character of the Windows code page.
  return name.size() <= kMaxKeyNameBytes || host::Utf8ToCp1252(name).size() <= kMaxKeyNameBytes;
}

namespace {

// True when the name comes back unchanged after a round trip through the code page.
bool InCodePage(std::string_view name) { return host::Cp1252ToUtf8(host::Utf8ToCp1252(name)) == name; }

}  // namespace

bool ValidNewKeyName(std::string_view name) { return ValidKeyName(name) && InCodePage(name); }

// An empty value name is the key's default value and is always allowed.
bool ValidValueName(std::string_view name) { return name.empty() || ValidNewKeyName(name); }

// Atomic, so keys made on different threads draw distinct numbers. Counting starts at 1, so zero
// is never returned.
std::uint64_t NewKeyIdentity() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

// Subkeys are matched by name without regard to case. Keys with no match in old keep the fresh
// identity they were built with.
void KeepIdentities(Key& fresh, const Key& old) {
  fresh.identity = old.identity;
  for (Key& subkey : fresh.subkeys) {
    if (const Key* before = old.Subkey(subkey.name)) KeepIdentities(subkey, *before);
  }
}

Key* Key::Subkey(std::string_view name) { return FindSubkey(*this, name); }
const Key* Key::Subkey(std::string_view name) const { return FindSubkey(*this, name); }
Value* Key::FindValue(std::string_view name) { return FindValueIn(*this, name); }
const Value* Key::FindValue(std::string_view name) const { return FindValueIn(*this, name); }

// Recurses through the whole subtree; a single mark anywhere below makes the key undeletable.
bool Key::Deletable() const {
  return deletable && std::all_of(subkeys.begin(), subkeys.end(), [](const Key& k) { return k.Deletable(); });
}

Tree::Tree() : localMachine(std::string(kLocalMachine)), currentUser(std::string(kCurrentUser)) {
  Child(Child(localMachine, "SOFTWARE"), "Classes");
}

// An empty path answers the root key itself.
const Key* Tree::Find(Root root, const std::vector<std::string>& path) const {
  const Key* key = &RootKey(root);
  for (const std::string& part : path) {
    if (!(key = key->Subkey(part))) return nullptr;
  }
  return key;
}

Key* Tree::Find(Root root, const std::vector<std::string>& path) {
  return const_cast<Key*>(std::as_const(*this).Find(root, path));
}

// The tree is reset first, so after a failure it holds only the part parsed before the damage.
bool Parse(std::string_view text, Tree& tree, int& damagedLine, std::string& fault) {
  tree = Tree();
  // Points into the tree; only a header adds keys, and each header sets it anew.
  Key* current = nullptr;
  int number = 0;
  try {
    while (!text.empty() || number == 0) {
      std::size_t end = text.find('\n');
      std::string_view line = TrimEnd(text.substr(0, end));
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      ++number;
      // A long binary value may go on over several lines, each but the last ending in '\'.
      std::string joined;
      int first = number;
      // Only a line containing "=hex" and ending in '\' continues. The continued lines lose their
      // leading blanks, and damage in the joined line is reported at its last line.
      while (line.ends_with('\\') && line.find("=hex") != std::string_view::npos && !text.empty()) {
        joined.append(line.substr(0, line.size() - 1));
        std::size_t next = text.find('\n');
        line = TrimEnd(text.substr(0, next));
        while (line.starts_with(' ') || line.starts_with('\t')) line.remove_prefix(1);
        text.remove_prefix(next == std::string_view::npos ? text.size() : next + 1);
        ++number;
      }
      if (!joined.empty()) line = joined.append(line);

      // Only the file's first line is compared with the signature; later lines reading REGEDIT4
      // are refused as not a key, value or comment.
      if (first == 1) {
        if (line != kSignature) throw Damage{"the file does not begin with REGEDIT4"};
      } else if (line.empty()) {
      } else if (line == kNotDeletable) {
        if (!current) throw Damage{"a mark outside of any key"};
        current->deletable = false;
      } else if (line.starts_with(';')) {
      } else if (line.starts_with('[')) {
        // Repeated headers for one key reach the same key through Child, so their values merge.
        current = &ParseHeader(tree, line);
      } else if (line.starts_with('"') || line.starts_with('@')) {
        if (!current) throw Damage{"a value outside of any key"};
        Value value = ParseValue(line);
        // With duplicate value names, the later data wins while the value keeps the earlier one's
        // position.
        if (Value* old = current->FindValue(value.name)) {
          *old = std::move(value);
        } else {
          current->values.push_back(std::move(value));
        }
      } else {
        throw Damage{"not a key, value or comment"};
      }
    }
  } catch (const Damage& damage) {
    damagedLine = number;
    fault = damage.fault;
    return false;
  }
  return true;
}

// HKEY_LOCAL_MACHINE is written before HKEY_CURRENT_USER, and a blank line follows the signature.
std::string Serialize(const Tree& tree) {
  std::string out = std::string(kSignature) + "\r\n\r\n";
  for (const Key* root : {&tree.localMachine, &tree.currentUser}) {
    std::string path = root->name;
    AppendKey(out, *root, path, true);
  }
  return out;
}

}  // namespace win::reg
