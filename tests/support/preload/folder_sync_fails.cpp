// Preloaded into a program (LD_PRELOAD), makes every fsync of a folder fail with EIO, as on a file
// system that cannot make a rename durable; the fsync of a file works as usual.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EIO;
    return -1;
  }
  using Fsync = int (*)(int);
  static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  return real != nullptr ? real(fd) : 0;
}
