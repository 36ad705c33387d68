// Text files read line by line, with the runtime library's I/O errors.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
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
  file_ = std::fopen(hostPath.c_str(), "rb");
  if (!file_) {
    int err = errno;
    bool folder = std::filesystem::is_directory(hostPath.parent_path());
    RaiseInOut(err == ENOENT && !folder ? ERROR_PATH_NOT_FOUND : OpenError(err));
  }
  struct stat st;
  if (::fstat(fileno(file_), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(file_);
    file_ = nullptr;
    RaiseInOut(ERROR_ACCESS_DENIED);
  }
}

TextFileReader::~TextFileReader() {
  if (file_) std::fclose(file_);
}

bool TextFileReader::ReadLine(std::string& line) {
  line.clear();
  if (!file_) RaiseInOut(ERROR_INVALID_HANDLE);
  char* buffer = nullptr;
  std::size_t capacity = 0;
  errno = 0;
  ssize_t length = ::getline(&buffer, &capacity, file_);
  if (length < 0) {
    std::free(buffer);
    if (std::ferror(file_)) RaiseInOut(host::detail::ErrorFromErrno(errno ? errno : EIO));
    return false;
  }
  std::string_view raw(buffer, static_cast<std::size_t>(length));
  if (raw.ends_with('\n')) raw.remove_suffix(1);
  if (raw.ends_with('\r')) raw.remove_suffix(1);
  line = host::Cp1252ToUtf8(raw);
  std::free(buffer);
  return true;
}

void TextFileReader::Close() {
  if (!file_) return;
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) RaiseInOut(host::detail::ErrorFromErrno(errno));
}

}  // namespace win
