// Text files read line by line, with the runtime library's I/O errors.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "host/win/exceptions.h"
#include "host/win/files.h"
#include "host/win/files_internal.h"
#include "host/win/paths.h"

namespace win {
namespace {

// The runtime library's I/O error texts, by Windows error code.
[[noreturn]] void RaiseInOut(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND: throw EInOutError("Datei nicht gefunden", static_cast<int>(code));
    case ERROR_PATH_NOT_FOUND: throw EInOutError("Ungültiger Dateiname", static_cast<int>(code));
    case ERROR_ACCESS_DENIED: throw EInOutError("Dateizugriff verweigert", static_cast<int>(code));
    default: throw EInOutError("E/A-Fehler " + std::to_string(code), static_cast<int>(code));
  }
}

DWORD OpenError(int err) {
  return err == ENOTDIR ? ERROR_PATH_NOT_FOUND : host::detail::ErrorFromErrno(err);
}

}  // namespace

TextFileReader::TextFileReader(std::string_view path) : path_(path) {
  std::filesystem::path hostPath = host::MapPath(path);
  // A FIFO or device would block the open or the reads for ever: only regular files are text files.
  int fd = host::detail::OpenRegularFile(hostPath.c_str());
  if (fd < 0) {
    int err = errno;
    bool folder = std::filesystem::is_directory(hostPath.parent_path());
    RaiseInOut(err == ENOENT && !folder ? ERROR_PATH_NOT_FOUND : err == EISDIR ? ERROR_ACCESS_DENIED : OpenError(err));
  }
  file_ = ::fdopen(fd, "rb");
  if (!file_) {
    int err = errno;
    ::close(fd);
    RaiseInOut(host::detail::ErrorFromErrno(err));
  }
}

TextFileReader::~TextFileReader() {
  if (file_) std::fclose(file_);
}

bool TextFileReader::ReadLine(std::string& line) {
  line.clear();
  if (!file_) RaiseInOut(ERROR_INVALID_HANDLE);
  std::string raw;
  bool any = false;
  errno = 0;
  for (int c; (c = std::getc(file_)) != EOF;) {
    any = true;
    if (c == '\n') break;
    // The rest of an over-long line is passed over, so one line never takes unbounded memory.
    if (raw.size() < kMaxLineLength) raw += static_cast<char>(c);
  }
  if (std::ferror(file_)) RaiseInOut(host::detail::ErrorFromErrno(errno ? errno : EIO));
  if (!any) return false;
  std::string_view text = raw;
  if (text.ends_with('\r')) text.remove_suffix(1);
  line = host::Cp1252ToUtf8(text);
  return true;
}

void TextFileReader::Close() {
  if (!file_) return;
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) RaiseInOut(host::detail::ErrorFromErrno(errno));
}

}  // namespace win
