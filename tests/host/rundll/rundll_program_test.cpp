// The DLL runner program, run as a process on a module of the system directory.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "support/temp_host.h"

// This is handed to posix_spawn so that the runner gets the test's own environment variables.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// status stays -1 when the runner could not be spawned or did not exit normally. out and err hold
// what it wrote to its standard output and standard error.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads the whole file into one string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RunDllProgramTest : public zelto::test::HostTest {
 protected:
  // The test module is copied into the system directory as Test.DLL, the only place the runner
  // looks. Cases then name it in other cases of letters, such as test.dll.
  void SetUp() override {
    fs::create_directories(host.SystemDir());
    fs::copy_file(zelto::test::BinDir() / "rundll_test_module.so", module_);
  }

  // Runs the runner with the given arguments, to its end.
  Outcome Run(std::vector<std::string> args) {
    // Output goes to files rather than pipes, so the runner cannot stall on a full pipe while the
    // test waits for it. O_TRUNC drops whatever an earlier Run in the same test wrote.
    fs::path out = host.Root() / "out", err = host.Root() / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = (zelto::test::BinDir() / "rundll").string();
    // The program's path becomes argv[0]. args is a copy owned by this call, so the pointers from
    // data() stay valid until the spawn has returned.
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome outcome;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      // A runner ended by a signal gives -1, which no case expects.
      outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = ReadFile(out);
    outcome.err = ReadFile(err);
    return outcome;
  }
  // One string is passed as a single argument: the whole runner line, blanks included.
  Outcome Run(const std::string& line) { return Run(std::vector<std::string>{line}); }

  fs::path module_ = host.SystemDir() / "Test.DLL";
};

TEST_F(RunDllProgramTest, CallsTheEntryWithTheRestOfTheLine) {
  // The trailing blank must reach the entry, which brackets the line so the blank shows in the
  // output.
  Outcome outcome = Run("test.dll,Echo getstates $01070000 #010F0000 ");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "[getstates $01070000 #010F0000 ]\n");
  EXPECT_EQ(outcome.err, "");
}

// An entry's status of 256 must end the runner with 1, not the 0 its low byte alone would give.
TEST_F(RunDllProgramTest, ExitsWithTheEntrysStatus) {
  struct Case {
    const char* line;
    int status;
  } cases[] = {{"Test.DLL,Status 0", 0}, {"Test.DLL,Status 17", 17}, {"Test.DLL,Status 256", 1}};
  for (const Case& c : cases) EXPECT_EQ(Run(c.line).status, c.status) << c.line;
}

TEST_F(RunDllProgramTest, HoldsTheModuleInUseWhileItRuns) {
  // The module tries an exclusive lock on its own file without waiting. It prints "in use" only
  // while the runner is holding a lock on that file.
  EXPECT_EQ(Run("Test.DLL,InUse " + module_.string()).out, "in use\n");
}

// No refusal writes anything to standard output. The status tells the kind of refusal: 2 for usage
// or a malformed line, 3 for a missing module, 4 for a file that does not load, and 5 for a name
// that is not a function of the module itself.
TEST_F(RunDllProgramTest, RefusesWithAMessageAndANonZeroStatus) {
  std::ofstream(host.SystemDir() / "Text.DLL") << "not a module\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{}, 2, "usage"},
      {{"Test.DLL,Echo", "x"}, 2, "usage"},
      {{"Test.DLL Echo x"}, 2, "malformed"},
      {{"Test.DLL, Echo x"}, 2, "malformed"},
      {{"..\\Test.DLL,Echo x"}, 2, "malformed"},
      {{"Missing.DLL,Echo x"}, 3, "not found"},
      {{"Text.DLL,Echo x"}, 4, "cannot load"},
      {{"Test.DLL,NoSuchEntry x"}, 5, "no entry NoSuchEntry"},
      // Entries of the libraries the module pulls in are not the module's.
      {{"Test.DLL,puts x"}, 5, "no entry puts"},
      {{"Test.DLL,abort x"}, 5, "no entry abort"},
      // Data objects of the module are no entries.
      {{"Test.DLL,Counter x"}, 5, "no entry Counter"},
      {{"Test.DLL,Banner x"}, 5, "no entry Banner"},
  };
  for (Case& c : cases) {
    Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
}

}  // namespace
