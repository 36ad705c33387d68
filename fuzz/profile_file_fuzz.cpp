// The profile file's reader and writer over any file: one value set, one key deleted or one
// section erased, through the plain profile calls or through TIniFile (whose changes may have to
// be made again on a file that another process rewrote meanwhile). Every other section and key
// reads exactly as before; the change itself reads back when its names are ones the format can
// hold; a file that nothing changed is not rewritten.
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "host/win/exceptions.h"
#include "host/win/files.h"
#include "host/win/files_internal.h"
#include "host/win/names.h"
#include "host/win/profile.h"
#include "host/win/profile_document.h"
#include "host/win/profile_file.h"

using namespace win;
using zelto::fuzz::Check;

namespace {

constexpr const char* kFile = "Fuzz.ini";

enum class Operation { kNothing, kSetValue, kDeleteKey, kEraseSection };

std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

// A name or value as the caller hands it over: text of the file's code page, up to its first
// zero (the calls take C strings).
std::string CallerText(const std::string& bytes) { return host::Cp1252ToUtf8(std::string(bytes.c_str())); }

void WriteBytes(const std::string& bytes) {
  std::ofstream file(profile::HostFile(kFile), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes() {
  std::string bytes;
  host::detail::ReadWholeFile(profile::HostFile(kFile).c_str(), bytes);
  return bytes;
}

// A key the format holds: a line "key=value" reads back as that key (no '=' in it, not taken for
// a comment or a section header, not empty).
bool KeyFits(std::string_view key) {
  return !key.empty() && key.find('=') == std::string_view::npos && !key.starts_with(';') && !key.starts_with('[');
}

// Every key and value of a section, as reads find them.
void CheckSectionKept(const ProfileDocument& before, const ProfileDocument& after, const std::string& section,
                      std::string_view exceptKey) {
  for (const std::string& key : before.KeyNames(section)) {
    if (!exceptKey.empty() && host::EqualNoCase(key, exceptKey)) continue;
    const std::string* was = before.Value(section, key);
    const std::string* is = after.Value(section, key);
    Check(is != nullptr && *is == *was, "every other key keeps its value");
  }
  for (const std::string& key : after.KeyNames(section)) {
    if (!exceptKey.empty() && host::EqualNoCase(key, exceptKey)) continue;
    Check(before.Value(section, key) != nullptr, "no key appears that was not written");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zelto::fuzz::UseScratchHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zelto::fuzz::Input input(data, size);
  const std::uint8_t how = input.Byte();
  const auto operation = static_cast<Operation>(how & 3);
  const bool throughIniFile = how & 4;
  // Only TIniFile keeps changes between reading and writing, so only it meets a file that another
  // process rewrote in between.
  const bool rewrittenMeanwhile = throughIniFile && (how & 8);
  const std::string section = CallerText(input.Text(40));
  const std::string key = CallerText(input.Text(40));
  const std::string value = CallerText(input.Text(120));
  const std::string other = rewrittenMeanwhile ? input.Text(255) : std::string();
  const std::string_view rest = input.Rest();
  WriteBytes(std::string(rest));

  std::optional<TIniFile> ini;
  if (throughIniFile) ini.emplace(kFile);
  if (rewrittenMeanwhile) WriteBytes(other);
  const std::string base = ReadBytes();
  const ProfileDocument before = profile::Load(profile::HostFile(kFile));

  bool written = true;
  if (throughIniFile) {
    switch (operation) {
      case Operation::kNothing: break;
      case Operation::kSetValue: ini->WriteString(section, key, value); break;
      case Operation::kDeleteKey: ini->DeleteKey(section, key); break;
      case Operation::kEraseSection: ini->EraseSection(section); break;
    }
    try {
      ini->UpdateFile();
    } catch (const EIniFileException&) {
      written = false;
    }
    ini.reset();
  } else {
    switch (operation) {
      case Operation::kNothing: break;
      case Operation::kSetValue:
        written = WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), kFile);
        break;
      case Operation::kDeleteKey:
        written = WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, kFile);
        break;
      case Operation::kEraseSection:
        written = WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, kFile);
        break;
    }
  }
  Check(written, "a write to a writable file succeeds");
  const std::string bytes = ReadBytes();
  const ProfileDocument after = profile::Load(profile::HostFile(kFile));

  // Names as the file holds them: one line, no blanks around them.
  const std::string targetSection = Trimmed(profile::OneLine(section));
  const std::string targetKey = operation == Operation::kEraseSection ? std::string() : Trimmed(profile::OneLine(key));
  if (operation == Operation::kNothing) {
    Check(bytes == base, "a file that nothing changed is not rewritten");
    return 0;
  }
  if (!KeyFits(targetKey) && operation != Operation::kEraseSection) return 0;

  // Every other section keeps every key and value, and its place among the sections.
  std::vector<std::string> othersBefore;
  std::vector<std::string> othersAfter;
  for (const std::string& name : before.SectionNames()) {
    if (!host::EqualNoCase(name, targetSection)) othersBefore.push_back(name);
  }
  for (const std::string& name : after.SectionNames()) {
    if (!host::EqualNoCase(name, targetSection)) othersAfter.push_back(name);
  }
  Check(othersAfter.size() == othersBefore.size(), "no section appears or goes but the one changed");
  for (std::size_t i = 0; i < othersBefore.size(); ++i) {
    Check(host::EqualNoCase(othersBefore[i], othersAfter[i]), "the other sections keep their order");
    CheckSectionKept(before, after, othersBefore[i], {});
  }

  switch (operation) {
    case Operation::kNothing: break;
    case Operation::kSetValue: {
      CheckSectionKept(before, after, targetSection, targetKey);
      const std::string* is = after.Value(targetSection, targetKey);
      Check(is != nullptr && *is == Trimmed(profile::OneLine(value)), "the value written reads back");
      break;
    }
    case Operation::kDeleteKey:
      CheckSectionKept(before, after, targetSection, targetKey);
      Check(after.Value(targetSection, targetKey) == nullptr, "a deleted key is gone");
      break;
    case Operation::kEraseSection:
      Check(!after.HasSection(targetSection), "an erased section is gone");
      break;
  }

  // What was written reads and writes back unchanged.
  const std::string again = ReadBytes();
  Check(host::Utf8ToCp1252(ProfileDocument(host::Cp1252ToUtf8(again)).Text()) == again || again == base,
        "a written file reads back to the same text");
  return 0;
}
