// Directory search (FindFirst / FindNext / FindClose) over a snapshot of the folder taken by
// FindFirst; open searches live in a per-process table.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "host/win/files.h"
#include "host/win/files_internal.h"
#include "host/win/names.h"
#include "host/win/paths.h"

namespace fs = std::filesystem;

namespace win {
namespace {

struct Search {
  std::vector<TSearchRec> hits;
  std::size_t next = 0;
};

std::mutex tableMutex;
std::map<HANDLE, Search> searches;
HANDLE lastHandle = 0;

// The attributes that exclude an entry unless the caller's mask names them (the runtime
// library's rule; read-only and archive never exclude).
constexpr DWORD kSpecial = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;

std::vector<TSearchRec> Snapshot(const fs::path& folder, std::string_view namePattern, DWORD mask, bool& folderFound) {
  std::vector<TSearchRec> hits;
  DIR* dir = ::opendir(folder.c_str());
  folderFound = dir != nullptr;
  if (!dir) return hits;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !host::detail::MatchWildcard(namePattern, name)) continue;
    struct stat st;
    // Only files and folders are entries of a search: a FIFO, socket or device is no file a
    // caller could read without waiting or harm.
    if (::stat((folder / name).c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) continue;
    DWORD attr = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!host::detail::OwnerWritable(st)) attr |= FILE_ATTRIBUTE_READONLY;
    if (name.starts_with('.')) attr |= FILE_ATTRIBUTE_HIDDEN;
    if (attr & kSpecial & ~mask) continue;
    hits.push_back({name, attr, S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size), 0});
  }
  ::closedir(dir);
  std::sort(hits.begin(), hits.end(),
            [](const TSearchRec& a, const TSearchRec& b) { return host::LessNoCase(a.Name, b.Name); });
  return hits;
}

void Fill(TSearchRec& rec, const TSearchRec& hit, HANDLE handle) {
  rec.Name = hit.Name;
  rec.Attr = hit.Attr;
  rec.Size = hit.Size;
  rec.FindHandle = handle;
}

}  // namespace

int FindFirst(std::string_view pattern, DWORD attributeMask, TSearchRec& rec) {
  std::size_t split = pattern.find_last_of("\\/");
  std::string_view folderPart = split == std::string_view::npos ? std::string_view{} : pattern.substr(0, split + 1);
  std::string_view namePart = split == std::string_view::npos ? pattern : pattern.substr(split + 1);
  bool folderFound = false;
  std::vector<TSearchRec> hits = Snapshot(host::MapPath(folderPart), namePart, attributeMask, folderFound);
  rec.FindHandle = 0;
  if (hits.empty()) {
    int error = folderFound ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    SetLastError(error);
    return error;
  }
  std::lock_guard lock(tableMutex);
  HANDLE handle = ++lastHandle;
  Fill(rec, hits.front(), handle);
  searches[handle] = Search{std::move(hits), 1};
  return 0;
}

int FindNext(TSearchRec& rec) {
  std::lock_guard lock(tableMutex);
  auto found = searches.find(rec.FindHandle);
  int error = found == searches.end() ? ERROR_INVALID_HANDLE
              : found->second.next >= found->second.hits.size() ? ERROR_NO_MORE_FILES
                                                                 : 0;
  if (error) {
    SetLastError(error);
    return error;
  }
  Fill(rec, found->second.hits[found->second.next++], rec.FindHandle);
  return 0;
}

void FindClose(TSearchRec& rec) {
  std::lock_guard lock(tableMutex);
  searches.erase(rec.FindHandle);
  rec.FindHandle = 0;
}

}  // namespace win
