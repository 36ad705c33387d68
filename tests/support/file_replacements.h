#pragma once
// Counts how often a file is replaced by a rename onto its name (the last step of an atomic
// write), through the kernel's notifications on its folder: every replacement is seen, also two
// that follow each other too fast for time stamps or inode numbers to tell apart.
#include <filesystem>
#include <string>

namespace zelto::test {

class FileReplacements {
 public:
  // Starts counting; the folder must exist.
  explicit FileReplacements(const std::filesystem::path& file);
  ~FileReplacements();
  FileReplacements(const FileReplacements&) = delete;
  FileReplacements& operator=(const FileReplacements&) = delete;

  // The replacements since counting started (or since the last call), all the file system has
  // reported by now.
  int Take();

 private:
  int fd_ = -1;
  std::string name_;
};

}  // namespace zelto::test
