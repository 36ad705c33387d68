/*
 * Checks starting programs through ShellExecuteA and ShellExecuteExA: where a name is looked up,
 * how parameters reach the program, which error codes come back, and how a process handle waits,
 * reports an exit code, terminates and closes. The fixture writes small shell scripts into
 * ZELTO_BIN and into the Windows and system directories; most of them write their working folder,
 * arguments and pid to $ZELTO_HOST/record, which RunAndRecord reads after waiting on the handle. A
 * started program without a kept handle is still reaped. ExitWindowsEx and SplitParameters are
 * checked on their own.
 */
#include "host/win/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/win/paths.h"
#include "host/win/process_args.h"
#include "support/temp_host.h"

namespace win {
namespace {

namespace fs = std::filesystem;

// A program that records its working folder and arguments, one a line, in $ZELTO_HOST/record.
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "out=\"$ZELTO_HOST/record\"\n"
    "pwd > \"$out.tmp\"\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
    "echo $$ >> \"$out.tmp\"\n"
    "mv \"$out.tmp\" \"$out\"\n";

// Permissions are set after the text is written; owner_all makes the script executable, while
// readme.txt gets only read and write and so is found but cannot be run.
void WriteProgram(const fs::path& path, const std::string& text, fs::perms perms = fs::perms::owner_all) {
  std::ofstream(path) << text;
  fs::permissions(path, perms);
}

// A missing file reads as the empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A host folder with a program folder of its own (ZELTO_BIN) holding a stand-in DLL runner and a
// host program, and programs in the Windows and system directories.
class ProcessTest : public zelto::test::HostTest {
 protected:
  // The bin folder holds rundll and recorder without an extension; the cases show that
  // "rundll.exe" and "RECORDER" both reach them there.
  void SetUp() override {
    bin_ = host.Root() / "bin";
    fs::create_directories(bin_);
    env.Set("ZELTO_BIN", bin_.string());
    fs::create_directories(host.SystemDir());
    WriteProgram(bin_ / "rundll", kRecorder);
    WriteProgram(bin_ / "recorder", kRecorder);
    WriteProgram(host.WindowsDir() / "WinProg.exe", kRecorder);
    WriteProgram(host.SystemDir() / "SYSPROG.EXE", kRecorder);
    WriteProgram(host.SystemDir() / "exit7.exe", "#!/bin/sh\nexit 7\n");
    WriteProgram(host.SystemDir() / "sleeper.exe", "#!/bin/sh\nexec sleep 60\n");
    WriteProgram(host.WindowsDir() / "readme.txt", "just text\n", fs::perms::owner_read | fs::perms::owner_write);
  }

  // Runs a program to its end and answers what it recorded (folder, arguments, pid).
  std::string RunAndRecord(const char* file, const char* parameters, const char* directory = nullptr) {
    SHELLEXECUTEINFOA info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    // On failure hInstApp holds the error code, so a failed case shows it in the compared string.
    if (!ShellExecuteExA(&info)) return "not started: " + std::to_string(info.hInstApp);
    // The script writes to record.tmp and renames it at the end, so once the process has ended the
    // record is complete.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    std::string record = ReadFile(host.Root() / "record");
    fs::remove(host.Root() / "record");
    // Drop the pid: the last line.
    record.erase(record.find_last_of('\n', record.size() - 2) + 1);
    return record;
  }

  fs::path bin_;
};

// rundll gets its parameters as one argument with blanks kept, while other programs get them split
// at blanks outside quotes; without a directory the program runs in the test's current folder, and
// a given Windows directory becomes the matching host folder.
TEST_F(ProcessTest, FindsProgramsAndPassesTheirArguments) {
  std::string windows = host.WindowsDir().string(), system = host.SystemDir().string();
  std::string cwd = fs::current_path().string();
  struct Case {
    const char* file;
    const char* parameters;
    const char* directory;
    std::string record;
  } cases[] = {
      {"rundll.exe", "Zelto.DRV,DriverConfig getstates $01070000 #010F0000", nullptr,
       cwd + "\nZelto.DRV,DriverConfig getstates $01070000 #010F0000\n"},
      {"RunDLL.EXE", "A,B  two  blanks", nullptr, cwd + "\nA,B  two  blanks\n"},
      {"recorder.exe", "a \"b c\" d", nullptr, cwd + "\na\nb c\nd\n"},
      {"RECORDER", nullptr, nullptr, cwd + "\n"},
      {"winprog.exe", "x", nullptr, cwd + "\nx\n"},
      {"sysprog.exe", "", "C:\\windows\\system", system + "\n"},
      {"C:\\WINDOWS\\SYSTEM\\SysProg.exe", "y", "c:\\windows", windows + "\ny\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunAndRecord(c.file, c.parameters, c.directory), c.record) << c.file;
}

// SYSTEM is a folder, not a program, so it is not found; a missing working folder gives
// SE_ERR_PNF; a verb other than "open" or none has no association.
TEST_F(ProcessTest, AnswersAnErrorCodeWhenItCannotStart) {
  struct Case {
    const char* verb;
    const char* file;
    const char* directory;
    HINSTANCE result;
  } cases[] = {
      {nullptr, "missing.exe", nullptr, SE_ERR_FNF},
      {"open", "", nullptr, SE_ERR_FNF},
      {nullptr, "C:\\WINDOWS\\nowhere\\prog.exe", nullptr, SE_ERR_FNF},
      {nullptr, "readme.txt", nullptr, SE_ERR_ACCESSDENIED},
      {nullptr, "SYSTEM", nullptr, SE_ERR_FNF},
      {nullptr, "winprog.exe", "C:\\no such folder", SE_ERR_PNF},
      {"print", "winprog.exe", nullptr, SE_ERR_NOASSOC},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShellExecuteA(0, c.verb, c.file, nullptr, c.directory, SW_SHOWDEFAULT), c.result) << c.file;
  }
  // Once the file in ZELTO_BIN is gone, rundll.exe is not found anywhere else.
  fs::remove(bin_ / "rundll");
  EXPECT_EQ(ShellExecuteA(0, nullptr, "rundll.exe", "A,B", nullptr, SW_SHOWDEFAULT), SE_ERR_FNF);
}

TEST_F(ProcessTest, AStartedProgramIsReapedWithoutAHandle) {
  // A value above 32 means the program started.
  ASSERT_GT(ShellExecuteA(0, nullptr, "rundll.exe", "X,Y", nullptr, SW_SHOWDEFAULT), 32u);
  fs::path record = host.Root() / "record";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string text = ReadFile(record);
  ASSERT_FALSE(text.empty());
  // The pid is the last line; pop_back drops its newline.
  std::string pid = text.substr(text.find_last_of('\n', text.size() - 2) + 1);
  pid.pop_back();
  // A zombie keeps its /proc entry until it is reaped.
  fs::path proc = "/proc/" + pid;
  // The loop ends when /proc/<pid> is gone, which happens only after the exited process has been
  // waited for.
  while (fs::exists(proc) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(fs::exists(proc)) << "process " << pid << " was not reaped";
}

TEST_F(ProcessTest, AProcessHandleWaitsForTheEndAndGivesTheExitCode) {
  SHELLEXECUTEINFOA info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "exit7.exe";
  ASSERT_TRUE(ShellExecuteExA(&info));
  EXPECT_GT(info.hInstApp, 32u);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 7u);
  // An ended process cannot be terminated.
  EXPECT_FALSE(TerminateProcess(info.hProcess, 1)) << "it has ended";
  EXPECT_TRUE(CloseHandle(info.hProcess));
  // A handle can be closed once; after that every call on it fails, and a wait answers
  // WAIT_FAILED.
  EXPECT_FALSE(CloseHandle(info.hProcess));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_FAILED);
  EXPECT_FALSE(GetExitCodeProcess(info.hProcess, &code));
}

TEST_F(ProcessTest, ARunningProcessCanBeTerminated) {
  SHELLEXECUTEINFOA info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "sleeper.exe";
  ASSERT_TRUE(ShellExecuteExA(&info));
  // The sleeper runs for 60 seconds, so a zero wait times out and the exit code reads
  // STILL_ACTIVE.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_TIMEOUT);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_TRUE(TerminateProcess(info.hProcess, 99));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  // The code given to TerminateProcess becomes the exit code.
  EXPECT_EQ(code, 99u);
  EXPECT_TRUE(CloseHandle(info.hProcess));
}

TEST_F(ProcessTest, WithoutTheFlagNoHandleIsKept) {
  // A real program, not a script: it no longer needs the host folder once it has started.
  fs::copy_file("/bin/true", host.SystemDir() / "true.exe");
  SHELLEXECUTEINFOA info;
  info.lpFile = "TRUE.EXE";
  ASSERT_TRUE(ShellExecuteExA(&info));
  // Without SEE_MASK_NOCLOSEPROCESS no handle is returned, and hProcess is 0.
  EXPECT_EQ(info.hProcess, 0u);

  SHELLEXECUTEINFOA failing;
  failing.lpFile = "missing.exe";
  EXPECT_FALSE(ShellExecuteExA(&failing));
  EXPECT_EQ(failing.hInstApp, SE_ERR_FNF);
  // A failure sets both hInstApp and the last error.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(ProcessTest, ExitWindowsExRecordsTheRestartRequest) {
  EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0));
  // The flags are written as a decimal number: EWX_REBOOT (2) | EWX_FORCE (4) gives 6.
  EXPECT_EQ(ReadFile(host::RunDir() / "restart-request"), "6\n");
}

TEST(SplitParameters, SplitsAtBlanksOutsideQuotes) {
  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    V args;
  } cases[] = {
      {"", V{}},
      {"   ", V{}},
      {"one", V{"one"}},
      {" a\tb  c ", V{"a", "b", "c"}},
      {"\"C:\\Program Files\\x\" -y", V{"C:\\Program Files\\x", "-y"}},
      {"a\"b c\"d", V{"ab cd"}},
      {"\"\" x", V{"", "x"}},
      {"\"open", V{"open"}},
  };
  // Tabs count as blanks; quotes group and are removed even inside a word, so a"b c"d is one
  // argument; empty quotes give an empty argument; an unclosed quote runs to the end.
  for (const Case& c : cases) EXPECT_EQ(host::SplitParameters(c.text), c.args) << c.text;
}

}  // namespace
}  // namespace win
