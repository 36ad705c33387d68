#pragma once
// Files and directory search on Windows paths (see paths.h for the mapping).
//
// Two Windows behaviours are emulated because Linux has neither and the tests run as root:
//  - read-only attribute: a file without its owner-write bit is read-only; deleting or writing it
//    through the host fails with ERROR_ACCESS_DENIED.
//  - file in use: a process that holds a file open as a module or device keeps a shared flock on
//    it (see FileInUseLock); deleting first tries an exclusive non-blocking lock and fails with
//    ERROR_SHARING_VIOLATION while one is held.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/win/types.h"

namespace win {

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// Attributes of a file or folder: directory, read-only (no owner-write bit), hidden (name starts
// with '.'), archive for every regular file. INVALID_FILE_ATTRIBUTES when it does not exist.
DWORD GetFileAttributesA(const char* path);
// Sets or clears the read-only attribute (the owner-write bit); other bits are ignored.
BOOL SetFileAttributesA(const char* path, DWORD attributes);
BOOL DeleteFileA(const char* path);
BOOL CreateDirectoryA(const char* path, void* securityAttributes);
BOOL CopyFileA(const char* existing, const char* target, BOOL failIfExists);

// The runtime library's forms of the same, as the product's code uses them.
bool FileExists(std::string_view path);      // a regular file (not a folder) exists
bool DirectoryExists(std::string_view path);
bool DeleteFile(std::string_view path);      // false with GetLastError() set on failure

// Directory search: FindFirst answers 0 and fills the record with the first match, or a nonzero
// error (ERROR_FILE_NOT_FOUND / ERROR_NO_MORE_FILES); FindNext likewise; FindClose ends it.
// The pattern's last component may hold '*' and '?' (matched without regard to case). A file is
// returned when it is a plain file, or when its special attributes (hidden, system, directory)
// all lie in the mask: a mask of 39 (read-only, hidden, system, archive) returns files but no
// folders. Entries come in name order.
struct TSearchRec {
  std::string Name;   // the name as stored, no folder
  DWORD Attr = 0;
  std::uint64_t Size = 0;
  HANDLE FindHandle = 0;
};
int FindFirst(std::string_view pattern, DWORD attributeMask, TSearchRec& rec);
int FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);

// A text file read line by line (CR-LF, LF or a missing final break all end a line). Every
// failure to open, read or close raises EInOutError; only regular files open (a FIFO or device
// is refused with access denied, never waited for). A line keeps at most kMaxLineLength bytes,
// the rest of a longer one is passed over. The text is Windows-1252 on disk and UTF-8 in memory.
class TextFileReader {
 public:
  static constexpr std::size_t kMaxLineLength = 65536;

  explicit TextFileReader(std::string_view path);  // opens, or raises EInOutError
  ~TextFileReader();
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;
  bool ReadLine(std::string& line);  // false at the end
  void Close();                      // raises EInOutError when closing fails

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

namespace host {

// Holds a shared flock on a file for its lifetime: the file is "in use" and cannot be deleted
// through the host. Used by the wave services for loaded drivers and by the card service.
class FileInUseLock {
 public:
  explicit FileInUseLock(const std::filesystem::path& hostPath);
  ~FileInUseLock();
  FileInUseLock(const FileInUseLock&) = delete;
  FileInUseLock& operator=(const FileInUseLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Replaces a file atomically: writes a temporary file beside it, fsyncs it, renames it over the
// target and fsyncs the folder, so a crash leaves the old or the new file, never a torn one. The
// temporary file that a killed writer left beside the target is removed. Fails (false,
// errno-like Windows code in *error) without touching the old file when the target is read-only,
// the folder is missing or not writable (its owner-write bit is off, checked here because root
// may write anyway) or the disk is full. Once the new file is in place the write has succeeded:
// a folder that cannot be synced afterwards is only noted on stderr (the replacement may not
// survive a power cut), since every reader already gets the new file.
bool WriteFileAtomically(const std::filesystem::path& hostPath, std::string_view bytes, DWORD* error = nullptr);

// Windows-1252 <-> UTF-8. Characters with no Windows-1252 form become '?'.
std::string Cp1252ToUtf8(std::string_view text);
std::string Utf8ToCp1252(std::string_view text);

}  // namespace host
}  // namespace win
