// The profile-file calls and the runtime library's TIniFile.
#include "host/win/profile.h"

#include <charconv>
#include <cstring>
#include <exception>
#include <optional>

#include "host/win/exceptions.h"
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

// A value as the platform reads it: one pair of matching quotes around it is dropped, blanks
// inside them kept.
std::optional<std::string_view> ReadValue(const ProfileDocument& document, std::string_view section,
                                          std::string_view key) {
  const std::string* stored = document.Value(OneLine(section), OneLine(key));
  if (!stored) return std::nullopt;
  std::string_view value = *stored;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// The platform drops the trailing blanks of a supplied default.
std::string_view DefaultValue(std::string_view value) {
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return value;
}

profile::Change ValueChange(std::string_view section, std::string_view key, std::string_view value) {
  return {profile::Change::Kind::kSetValue, OneLine(section), OneLine(key), OneLine(value)};
}

profile::Change KeyDeletion(std::string_view section, std::string_view key) {
  return {profile::Change::Kind::kDeleteKey, OneLine(section), OneLine(key), {}};
}

profile::Change SectionErasure(std::string_view section) {
  return {profile::Change::Kind::kEraseSection, OneLine(section), {}, {}};
}

}  // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                               DWORD size, const char* fileName) {
  if (!buffer || size == 0) return 0;
  ProfileDocument document = profile::Load(profile::HostFile(fileName));
  if (!section) return CopyList(document.SectionNames(), buffer, size);
  if (!key) return CopyList(document.KeyNames(OneLine(section)), buffer, size);
  std::optional<std::string_view> value = ReadValue(document, section, key);
  return CopyValue(value ? *value : DefaultValue(defaultValue ? defaultValue : ""), buffer, size);
}

// One call, one replace: the plain profile calls write through.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName) {
  if (!section) {
    // All three null only asks to flush the profile cache; these calls keep none.
    if (!key && !value) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  profile::CachedFile file(profile::HostFile(fileName));
  file.Apply(!key ? SectionErasure(section) : !value ? KeyDeletion(section, key) : ValueChange(section, key, value));
  if (DWORD error = file.Write()) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName) {
  if (!section || !key) return static_cast<UINT>(defaultValue);
  ProfileDocument document = profile::Load(profile::HostFile(fileName));
  std::optional<std::string_view> value = ReadValue(document, section, key);
  if (!value || value->empty()) return static_cast<UINT>(defaultValue);
  // The leading decimal digits count, as with atoi: a value without them reads as 0.
  std::string_view text = *value;
  bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  UINT number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    number = number * 10 + static_cast<UINT>(c - '0');
  }
  return negative ? 0 - number : number;
}

TIniFile::TIniFile(std::string fileName)
    : fileName_(std::move(fileName)),
      file_(std::make_unique<profile::CachedFile>(profile::HostFile(fileName_.c_str()))),
      exceptionsAtOpen_(std::uncaught_exceptions()) {}

TIniFile::~TIniFile() {
  // An operation that an exception ended part way leaves the file as it was.
  if (std::uncaught_exceptions() > exceptionsAtOpen_) return;
  file_->Write();
}

void TIniFile::UpdateFile() {
  if (file_->Write() != ERROR_SUCCESS) {
    throw EIniFileException("nach " + fileName_ + " kann nicht geschrieben werden");
  }
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  std::optional<std::string_view> value = ReadValue(file_->Document(), section, key);
  return std::string(FirstCharacters(value ? *value : DefaultValue(defaultValue), kMaxReadString));
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const {
  std::optional<std::string_view> value = ReadValue(file_->Document(), section, key);
  return value ? ToInteger(*value, defaultValue) : defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  file_->Apply(ValueChange(section, key, value));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSections() const { return file_->Document().SectionNames(); }

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  return file_->Document().KeyNames(OneLine(section));
}

// The runtime library asks for the section's keys: a section without keys does not exist.
bool TIniFile::SectionExists(std::string_view section) const { return !ReadSection(section).empty(); }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return file_->Document().Value(OneLine(section), OneLine(key)) != nullptr;
}

void TIniFile::EraseSection(std::string_view section) { file_->Apply(SectionErasure(section)); }

void TIniFile::DeleteKey(std::string_view section, std::string_view key) { file_->Apply(KeyDeletion(section, key)); }

}  // namespace win
