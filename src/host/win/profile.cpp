// The profile-file calls and the runtime library's TIniFile.
#include "host/win/profile.h"

#include <charconv>
#include <cstring>

#include "host/win/exceptions.h"
#include "host/win/profile_document.h"
#include "host/win/profile_file.h"

namespace win {
namespace {

using profile::OneLine;

// Copies up to size - 1 bytes and a zero, never cutting a UTF-8 character in two.
DWORD CopyValue(std::string_view value, char* buffer, DWORD size) {
  std::size_t length = std::min<std::size_t>(value.size(), size - 1);
  while (length > 0 && length < value.size() && (static_cast<unsigned char>(value[length]) & 0xC0) == 0x80) --length;
  std::memcpy(buffer, value.data(), length);
  buffer[length] = '\0';
  return static_cast<DWORD>(length);
}

// A list of zero-terminated names with a second zero at the end. Too small a buffer gets what
// fits, ended by two zeros, and the answer size - 2, as on the original platform.
DWORD CopyList(const std::vector<std::string>& names, char* buffer, DWORD size) {
  std::string list;
  for (const std::string& name : names) list.append(name).push_back('\0');
  if (list.size() + 1 <= size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<DWORD>(list.size());
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// The runtime library's StrToIntDef after its "0x" rewrite: decimal, or hexadecimal after '$';
// the whole text must be the number, within 32 bits (hexadecimal may use all 32 bits).
std::int32_t ToInteger(std::string_view text, std::int32_t defaultValue) {
  std::string rewritten;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    rewritten = "$" + std::string(text.substr(2));
    text = rewritten;
  }
  bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  bool hex = text.starts_with('$');
  if (hex) text.remove_prefix(1);
  if (text.empty()) return defaultValue;
  std::uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, hex ? 16 : 10);
  if (error != std::errc() || end != text.data() + text.size()) return defaultValue;
  if (hex) {
    if (magnitude > 0xFFFFFFFFull) return defaultValue;
    auto bits = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
    return static_cast<std::int32_t>(bits);
  }
  if (magnitude > (negative ? 2147483648ull : 2147483647ull)) return defaultValue;
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude));
}

// Truncates UTF-8 text to a count of characters.
std::string_view FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count) break;
  }
  return text.substr(0, i);
}

constexpr std::size_t kMaxReadString = 2047;

}  // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                               DWORD size, const char* fileName) {
  if (!buffer || size == 0) return 0;
  ProfileDocument document = profile::Load(profile::HostFile(fileName));
  if (!section) return CopyList(document.SectionNames(), buffer, size);
  if (!key) return CopyList(document.KeyNames(OneLine(section)), buffer, size);
  const std::string* value = document.Value(OneLine(section), OneLine(key));
  return CopyValue(value ? std::string_view(*value) : std::string_view(defaultValue ? defaultValue : ""), buffer,
                   size);
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName) {
  if (!section) {
    // All three null only asks to flush the profile cache; this host writes through.
    if (!key && !value) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::filesystem::path file = profile::HostFile(fileName);
  profile::UpdateLock lock;
  ProfileDocument document = profile::Load(file);
  bool changed = !key     ? document.EraseSection(OneLine(section))
                 : !value ? document.DeleteKey(OneLine(section), OneLine(key))
                          : document.SetValue(OneLine(section), OneLine(key), OneLine(value));
  if (!changed) return TRUE;
  if (DWORD error = profile::Save(file, document)) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName) {
  if (!section || !key) return static_cast<UINT>(defaultValue);
  ProfileDocument document = profile::Load(profile::HostFile(fileName));
  const std::string* value = document.Value(OneLine(section), OneLine(key));
  if (!value) return static_cast<UINT>(defaultValue);
  // The leading decimal digits count, as with atoi; no digits give the default.
  std::string_view text = *value;
  bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text[0] < '0' || text[0] > '9') return static_cast<UINT>(defaultValue);
  UINT number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    number = number * 10 + static_cast<UINT>(c - '0');
  }
  return negative ? 0 - number : number;
}

struct TIniFile::State {
  std::filesystem::path file;
  ProfileDocument document;
  host::detail::FileStamp stamp;
};

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)), state_(std::make_unique<State>()) {
  state_->file = profile::HostFile(fileName_.c_str());
  state_->document = profile::Load(state_->file, &state_->stamp);
}

TIniFile::~TIniFile() = default;

bool TIniFile::Change(const std::function<bool(ProfileDocument&)>& change) {
  profile::UpdateLock lock;
  if (host::detail::StampOf(state_->file.c_str()) != state_->stamp) {
    state_->document = profile::Load(state_->file, &state_->stamp);
  }
  ProfileDocument changed = state_->document;
  if (!change(changed)) return true;
  if (profile::Save(state_->file, changed) != ERROR_SUCCESS) return false;
  state_->document = std::move(changed);
  state_->stamp = host::detail::StampOf(state_->file.c_str());
  return true;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  const std::string* value = state_->document.Value(OneLine(section), OneLine(key));
  return std::string(FirstCharacters(value ? std::string_view(*value) : defaultValue, kMaxReadString));
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const {
  const std::string* value = state_->document.Value(OneLine(section), OneLine(key));
  return value ? ToInteger(*value, defaultValue) : defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  bool written = Change([&](ProfileDocument& document) {
    return document.SetValue(OneLine(section), OneLine(key), OneLine(value));
  });
  if (!written) throw EIniFileException("nach " + fileName_ + " kann nicht geschrieben werden");
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSections() const { return state_->document.SectionNames(); }

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  return state_->document.KeyNames(OneLine(section));
}

// The runtime library asks for the section's keys: a section without keys does not exist.
bool TIniFile::SectionExists(std::string_view section) const { return !ReadSection(section).empty(); }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return state_->document.Value(OneLine(section), OneLine(key)) != nullptr;
}

void TIniFile::EraseSection(std::string_view section) {
  bool written = Change([&](ProfileDocument& document) { return document.EraseSection(OneLine(section)); });
  if (!written) throw EIniFileException("nach " + fileName_ + " kann nicht geschrieben werden");
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  Change([&](ProfileDocument& document) { return document.DeleteKey(OneLine(section), OneLine(key)); });
}

}  // namespace win
