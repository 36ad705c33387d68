#pragma once
// The real zeltoui program on the test's host folder, driven through its automation channel.
#include "support/automated_program.h"

namespace remover_test {

class RemoverProcess : public zelto::test::AutomatedProgram {
 public:
  explicit RemoverProcess(const std::filesystem::path& hostRoot) : AutomatedProgram("zeltoui", hostRoot) {}
};

}  // namespace remover_test
