#pragma once
// Profile (INI) files. A bare file name lies in the Windows directory. Section and key names match
// without regard to case and keep their spelling; the first of duplicate sections or keys wins;
// unrelated lines, comments and order are kept. Windows-1252 on disk, UTF-8 in memory. Every write
// replaces the file atomically; a write that cannot be done (read-only file, no permission, disk
// full) answers failure and leaves the old file as it was.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/win/types.h"

namespace win {

// Copies at most size - 1 characters of the value (or the default when the key, section or file
// is missing) into buffer, zero-terminated; answers the count copied. With section null, lists
// the section names; with key null, the section's keys (each zero-terminated, a second zero at
// the end).
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                               DWORD size, const char* fileName);
// Writes a value (creating section and file). A null value deletes the key; a null key erases the
// whole section.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName);
UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName);

class ProfileDocument;  // the parsed file, kept in file order

// The runtime library's INI-file class. The file is parsed once, when the object is made, and
// every read is answered from memory: a load of hundreds of keys reads the file once. Every
// write goes to disk at once (atomically) and keeps the memory copy in step; a refused write
// raises EIniFileException "nach <file> kann nicht geschrieben werden" and leaves the file as it
// was.
class TIniFile {
 public:
  explicit TIniFile(std::string fileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }

  // Text: at most 2047 characters are answered.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // Integers in decimal, or hexadecimal after "0x", "0X" or "$"; anything else is the default.
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
  // Read as an integer; any value other than 0 is true.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" or "0"

  std::vector<std::string> ReadSections() const;                     // in file order
  std::vector<std::string> ReadSection(std::string_view section) const;  // keys, in file order
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  void EraseSection(std::string_view section);
  // The runtime library passes over a refused delete without an error; so does this one.
  void DeleteKey(std::string_view section, std::string_view key);

 private:
  struct State;  // the parsed file and the stamp of the file it was read from
  // Applies a change to the file and the memory copy; false when the file refused the write.
  // When another writer replaced the file since it was read, the change applies to the new one.
  bool Change(const std::function<bool(ProfileDocument&)>& change);

  std::string fileName_;
  std::unique_ptr<State> state_;
};

}  // namespace win
