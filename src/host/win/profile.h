#pragma once
// Profile (INI) files. A bare file name lies in the Windows directory. Section and key names match
// without regard to case and keep their spelling; the first of duplicate sections or keys wins;
// unrelated lines, comments and order are kept. Windows-1252 on disk, UTF-8 in memory.
//
// Read as the original platform reads them: blanks around names and values, also inside a
// section's brackets, do not count; one pair of matching quotes (" or ') around a value is
// dropped; CR-LF, LF and a lone CR end a line; trailing blanks of a supplied default are dropped.
//
// Every write replaces the file atomically (a temporary file beside it, fsync'd, renamed over it,
// the folder fsync'd), so a program killed meanwhile leaves the old or the new file; the
// temporary file of a killed writer is removed by the next write. A write that cannot be done
// (read-only file, no permission, disk full, missing folder) leaves the old file as it was.
// Writers hold the host's profile lock and make their changes on the file as it is then, so two
// processes writing at once lose nothing. The wait for that lock is bounded: a process that keeps
// it for ever makes the write fail with ERROR_LOCK_VIOLATION instead of hanging.
#include <cstdint>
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
// Writes a value (creating section and file), one call one replace. A null value deletes the key;
// a null key erases the whole section.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName);
// The leading decimal digits of the value (after a sign); a value without them reads as 0, a
// missing or empty one as the default.
UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName);

namespace profile {
class CachedFile;  // the file read once, with the changes not yet written
}

// The runtime library's INI-file class over the platform's caching profile services. The file is
// read once, when the object is made; reads are answered from memory and see the object's own
// writes. Writes, deletions and erasures are kept in memory and go to disk together, in one
// atomic replace, at UpdateFile, made on the file as another process may have left it meanwhile.
// A refused write raises EIniFileException "nach <file> kann nicht geschrieben werden" there and
// leaves the file exactly as it was; the changes are dropped, and reads answer the file again.
//
// The destructor writes what UpdateFile has not, but cannot raise: a caller that must report a
// refusal calls UpdateFile. An exception unwinding through the destructor drops the unwritten
// changes, so an operation that ended part way leaves the file as it was.
class TIniFile {
 public:
  explicit TIniFile(std::string fileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }

  // Writes the changes made since the file was read or last updated, in one replace.
  void UpdateFile();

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
  void DeleteKey(std::string_view section, std::string_view key);

 private:
  std::string fileName_;
  std::unique_ptr<profile::CachedFile> file_;
  int exceptionsAtOpen_;  // exceptions in flight when the file was opened
};

}  // namespace win
