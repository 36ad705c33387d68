// A module for the DLL runner's tests, loaded from the system directory like a driver.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" {

// Data, not entries: the runner must not jump into them.
__attribute__((visibility("default"))) int Counter = 7;
__attribute__((visibility("default"))) extern const char Banner[];
const char Banner[] = "\xC3\x90 not code";

// Prints the rest of the command line between brackets, so that blanks at its ends show.
__attribute__((visibility("default"))) int Echo(std::uintptr_t, std::uintptr_t, const char* line, int) {
  std::printf("[%s]\n", line);
  return 0;
}

// Answers the status given as its argument.
__attribute__((visibility("default"))) int Status(std::uintptr_t, std::uintptr_t, const char* line, int) {
  return std::atoi(line);
}

// Prints whether the file named by the argument (this module) is held by a shared lock.
__attribute__((visibility("default"))) int InUse(std::uintptr_t, std::uintptr_t, const char* line, int) {
  int fd = open(line, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 9;
  std::puts(flock(fd, LOCK_EX | LOCK_NB) == 0 ? "free" : "in use");
  close(fd);
  return 0;
}
}
