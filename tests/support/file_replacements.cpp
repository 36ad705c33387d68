#include "file_replacements.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zelto::test {

FileReplacements::FileReplacements(const std::filesystem::path& file) : name_(file.filename().string()) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // The kernel merges an event into an identical one queued just before it; the move away from
  // the temporary file's name (new for every write) sits between two moves onto the file, so no
  // two of those are merged.
  if (fd_ < 0 || ::inotify_add_watch(fd_, file.parent_path().c_str(), IN_MOVED_FROM | IN_MOVED_TO) < 0) {
    throw std::runtime_error(std::string("inotify: ") + std::strerror(errno));
  }
}

FileReplacements::~FileReplacements() {
  if (fd_ >= 0) ::close(fd_);
}

int FileReplacements::Take() {
  int count = 0;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) return count;  // EAGAIN: every event so far is read
    for (char* p = buffer; p < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      if ((event->mask & IN_MOVED_TO) && event->len > 0 && name_ == event->name) ++count;
      p += sizeof(inotify_event) + event->len;
    }
  }
}

}  // namespace zelto::test
