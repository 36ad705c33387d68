// The host's session: the Run key's entries as the logon reads and starts them, the first
// layout's card count, and a login on a host folder that may not be used.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "host/session/instances.h"
#include "host/session/logon.h"
#include "host/session/machine.h"
#include "host/win/paths.h"
#include "host/win/registry.h"
#include "support/host_programs.h"
#include "support/scoped_env.h"
#include "support/spawned_process.h"
#include "support/temp_host.h"

namespace {

namespace fs = std::filesystem;
using zelto::test::HostTest;

// The program is either the first word after leading blanks and tabs or the text inside the first
// pair of quotes. An unclosed quote makes the rest of the line the program. Trailing blanks are
// dropped, while quotes inside the parameters are kept.
TEST(SplitCommandLine, SplitsAsTheShellDoes) {
  struct Case {
    const char* text;
    const char* program;
    const char* parameters;
  };
  const Case cases[] = {
      {"C:\\WINDOWS\\SYSTEM\\Zelto95.exe", "C:\\WINDOWS\\SYSTEM\\Zelto95.exe", ""},
      {"scanregw.exe /autoscan", "scanregw.exe", "/autoscan"},
      {"  SysTray.Exe\t", "SysTray.Exe", ""},
      {"\"C:\\Program Files\\Tool\\tool.exe\" /a \"b c\"", "C:\\Program Files\\Tool\\tool.exe", "/a \"b c\""},
      {"\"C:\\unclosed quote\\x.exe /a", "C:\\unclosed quote\\x.exe /a", ""},
      {"\"\" /a", "", "/a"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const session::CommandLine line = session::SplitCommandLine(c.text);
    EXPECT_EQ(line.program, c.program) << c.text;
    EXPECT_EQ(line.parameters, c.parameters) << c.text;
  }
}

// ZELTO_CARDS must be exactly one digit from 1 to 4. An empty value means one card with no
// warning. Anything else, such as 0, two digits or a leading blank, gives one card and a warning.
TEST(FirstLayoutCards, TakesOneToFourAndOtherwiseOne) {
  zelto::test::ScopedEnv env;
  struct Case {
    const char* value;
    int cards;
    bool warned;
  };
  const Case cases[] = {{"", 1, false}, {"1", 1, false}, {"4", 4, false}, {"0", 1, true},
                        {"5", 1, true}, {"12", 1, true}, {"two", 1, true}, {" 2", 1, true}};
  for (const Case& c : cases) {
    env.Set("ZELTO_CARDS", c.value);
    std::string warning;
    EXPECT_EQ(session::FirstLayoutCards(&warning), c.cards) << c.value;
    EXPECT_EQ(!warning.empty(), c.warned) << c.value;
  }
}

class Logon : public HostTest {
 protected:
  void SetUp() override {
    // The programs folder lies beside the host root, not inside it, and ZELTO_BIN points at it so
    // host programs are looked up there. TearDown has to remove it explicitly.
    programs = host.Root().parent_path() / (host.Root().filename().string() + "-programs");
    fs::create_directories(programs);
    env.Set("ZELTO_BIN", programs.string());
    win::host::HostRoot();  // the layout's folders
    // A host program that records how it was started.
    WriteProgram(programs / "probe", "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/probe.ran\"\n");
  }
  void TearDown() override { fs::remove_all(programs); }

  static void WriteProgram(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
  }

  // ASSERT_TRUE inside this void helper only returns from the helper. A failed open is recorded,
  // but the calling test goes on.
  void SetRun(std::initializer_list<std::pair<const char*, const char*>> values) {
    win::TRegistry reg;
    reg.SetRootKey(win::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(session::kRunKey, true));
    for (const auto& [name, value] : values) reg.WriteString(name, value);
  }

  // What the probe was started with, once it has run; nullopt when it did not run within 10 s.
  // The probe's line once it is written whole: the file appears before its line does.
  std::optional<std::string> ProbeRan() {
    // Polls every 5 ms, up to 2000 times, for about 10 s in all. A missing file reads as empty,
    // and the text counts only once it holds a newline.
    const fs::path ran = programs / "probe.ran";
    for (int i = 0; i < 2000; ++i) {
      std::ifstream in(ran);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (const auto end = text.find('\n'); end != std::string::npos) return text.substr(0, end);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

  fs::path programs;
};

TEST_F(Logon, ReadsTheRunKeysStringValuesInStoredOrder) {
  // A fresh host has no entries. Values come back in the order they were written, B before A
  // rather than sorted by name, and the integer value is skipped, leaving two.
  EXPECT_TRUE(session::RunEntries().empty());
  SetRun({{"B", "b.exe"}, {"A", "a.exe /x"}});
  win::TRegistry reg;
  reg.SetRootKey(win::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(session::kRunKey, false));
  reg.WriteInteger("Number", 7);  // not a command line: passed over, as Windows does
  reg.CloseKey();
  const auto entries = session::RunEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "B");
  EXPECT_EQ(entries[1].command, "a.exe /x");
}

TEST_F(Logon, AWindowsProgramsFileStandsForTheHostProgramOfItsName) {
  // Only a file named Probe.exe in the system directory is needed; its content is never run. The
  // command's upper-case path still finds that file, and the extra blanks before the parameters
  // are dropped.
  std::ofstream(host.SystemDir() / "Probe.exe") << "placeholder of a Windows program\r\n";
  EXPECT_EQ(session::StartRunEntry({"Probe", "C:\\WINDOWS\\SYSTEM\\PROBE.EXE  /start now"}), "");
  EXPECT_EQ(ProbeRan(), "/start now");
}

TEST_F(Logon, AProgramWhoseFileIsGoneDoesNotStart) {
  struct Case {
    const char* command;
    const char* why;
  };
  // Without a file in the system directory nothing starts, whatever the name, and an empty command
  // names no program. A file whose name has no host program is refused with its own reason. In
  // none of these cases does the probe run.
  const Case cases[] = {
      {"C:\\WINDOWS\\SYSTEM\\Probe.exe", "no such program"},  // the remover deleted its file
      {"SysTray.Exe", "no such program"},
      {"C:\\WINDOWS\\SYSTEM\\Other.exe", "no such program"},
      {"", "no program named"},
  };
  for (const Case& c : cases) EXPECT_EQ(session::StartRunEntry({"Entry", c.command}), c.why) << c.command;
  std::ofstream(host.SystemDir() / "Other.exe") << "a Windows program with no host program of its name\r\n";
  EXPECT_EQ(session::StartRunEntry({"Other", "C:\\WINDOWS\\SYSTEM\\Other.exe"}), "not a program of this host");
  EXPECT_FALSE(fs::exists(programs / "probe.ran"));
}

TEST_F(Logon, AProgramOnTheHostsDiskRunsAsItIs) {
  // The script writes to the probe file by its full path, because it does not lie in the programs
  // folder beside probe.ran.
  WriteProgram(host.WindowsDir() / "tool", "#!/bin/sh\necho \"$@\" > \"" + (programs / "probe.ran").string() + "\"\n");
  EXPECT_EQ(session::StartRunEntry({"Tool", "C:\\WINDOWS\\TOOL -v"}), "");
  EXPECT_EQ(ProbeRan(), "-v");
}

TEST_F(Logon, AHostIsLaidOutOnceItHasARegistry) {
  // Writing a single Run value is enough for the host to count as laid out.
  EXPECT_FALSE(session::HostLaidOut());
  SetRun({{"ZeltoManager", "C:\\WINDOWS\\SYSTEM\\Zelto95.exe"}});
  EXPECT_TRUE(session::HostLaidOut());
}

TEST_F(Logon, AnEntryNamesTheProgramFileItStartsAndItsProcess) {
  std::ofstream(host.SystemDir() / "Probe.exe") << "placeholder of a Windows program\r\n";
  const session::RunEntry entry{"Probe", "C:\\WINDOWS\\SYSTEM\\PROBE.EXE /x"};
  // The Windows path maps to the host program of the same name in lower case, and InstanceKey
  // gives that program's key. A file that is gone gives an empty path. StartRunEntry reports the
  // new process id through its second argument.
  EXPECT_EQ(session::RunEntryProgram(entry), programs / "probe");
  EXPECT_EQ(session::InstanceKey(session::RunEntryProgram(entry)), "probe");
  EXPECT_TRUE(session::RunEntryProgram({"Gone", "C:\\WINDOWS\\SYSTEM\\Gone.exe"}).empty());
  pid_t started = 0;
  EXPECT_EQ(session::StartRunEntry(entry, &started), "");
  EXPECT_GT(started, 0);
  EXPECT_EQ(ProbeRan(), "/x");
}

// A record names a running program only while that very process runs: not one that ended, not a
// later process given the same id, not a record that is damaged or a link planted in run/.
TEST_F(Logon, ARecordNamesTheRunningProcessOnlyWhileItRuns) {
  // sleep provides a process that keeps running for the whole test.
  zelto::test::SpawnedProcess sleeper({"/bin/sleep", "30"}, zelto::test::EnvironmentWith({}));
  ASSERT_TRUE(sleeper.Started());
  ASSERT_TRUE(session::RecordInstance("sleeper", sleeper.Pid()));
  EXPECT_EQ(session::RunningInstance("sleeper"), sleeper.Pid());
  EXPECT_EQ(session::RunningInstance("other"), std::nullopt);

  const fs::path record = win::host::RunDir() / "running-sleeper";
  std::string text;
  {
    std::ifstream in(record);
    std::getline(in, text);
  }
  const std::string pid = std::to_string(sleeper.Pid());
  // The record's line is the id, a blank and a start time. The start time is cut from after the
  // first blank so the cases below can rebuild the line with changes.
  const std::string startTime = text.substr(text.find(' ') + 1);
  struct Case {
    const char* what;
    std::string content;
  } cases[] = {
      {"another start time: the id was given to a later process", pid + " " + startTime + "1\n"},
      {"no start time", pid + "\n"},
      {"not a number", "x " + startTime + "\n"},
      {"no end of line", pid + " " + startTime},
      {"a negative id", "-" + pid + " " + startTime + "\n"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    // Each case replaces the whole record. While the process is still running, the lookup must
    // still find nothing.
    std::ofstream(record, std::ios::trunc) << c.content;
    EXPECT_EQ(session::RunningInstance("sleeper"), std::nullopt) << c.what;
  }
  fs::remove(record);
  const fs::path elsewhere = host.Root() / "planted";
  std::ofstream(elsewhere) << text << "\n";
  // A link in the record's place must not be read, even though the file it leads to holds a valid
  // line.
  fs::create_symlink(elsewhere, record);
  EXPECT_EQ(session::RunningInstance("sleeper"), std::nullopt) << "a link was followed";
  fs::remove(record);

  // A fresh record after the damage cases makes this last check depend only on the process having
  // ended.
  ASSERT_TRUE(session::RecordInstance("sleeper", sleeper.Pid()));
  sleeper.Stop();
  EXPECT_EQ(session::RunningInstance("sleeper"), std::nullopt) << "the process has ended";
}

TEST_F(Logon, RunValuesThatDifferOnlyInCaseStartTheirProgramOnce) {
  // The session start itself, with a card program that has nothing to bring up.
  WriteProgram(programs / "vcard", "#!/bin/sh\nexit 0\n");
  // Each start of the probe appends one line to probe.runs.
  WriteProgram(programs / "probe", "#!/bin/sh\necho ran >> \"$(dirname \"$0\")/probe.runs\"\n");
  std::ofstream(host.SystemDir() / "Probe.exe") << "placeholder of a Windows program\r\n";
  // Both values name the same file in different case. Only A starts it, and B is reported as
  // started already.
  SetRun({{"A", "C:\\WINDOWS\\SYSTEM\\Probe.exe"}, {"B", "c:\\windows\\system\\PROBE.EXE"}});
  std::string output;
  ASSERT_EQ(zelto::test::RunBounded({std::string(ZELTO_BIN_DIR) + "/zelto-session", "start"},
                                    zelto::test::EnvironmentWith({}), std::chrono::seconds(60), &output),
            0)
      << output;
  EXPECT_NE(output.find("started A ("), std::string::npos) << output;
  EXPECT_NE(output.find("B (c:\\windows\\system\\PROBE.EXE) started already"), std::string::npos) << output;
  EXPECT_EQ(output.find("started B ("), std::string::npos) << output;
}

// Folders are dropped and letters lowered. In the third case each blank and each parenthesis
// becomes one underscore.
TEST(InstanceKey, IsTheFilesNameInLowerCaseWithNothingButPlainCharacters) {
  EXPECT_EQ(session::InstanceKey("/usr/lib/zelto/zelto95"), "zelto95");
  EXPECT_EQ(session::InstanceKey("/x/Zelto95"), "zelto95");
  EXPECT_EQ(session::InstanceKey("/x/My Tool (2).bin"), "my_tool__2_.bin");
}

// A login on a host folder that another user could have prepared says why and ends with 1, as a
// user's start does, before anything there is read, made or started (no card service, no Run
// entry); a folder that is not there is no installation, and the login makes none.
TEST_F(HostTest, SessionStartRefusesAHostFolderItMayNotUse) {
  // An id other than the test's own user, for the chown cases. Without root those cases are
  // reported as not prepared.
  constexpr uid_t kOtherUser = 4242;
  const struct {
    const char* what;
    // Prepares the folder `target`, the installation in it laid out; false: cannot on this machine.
    std::function<bool(const fs::path& target)> prepare;
    // status is the exit status the session start must end with, and says is text that must appear
    // in its output or errors.
    bool linked;  // the host folder is a link to `target`
    int status;
    const char* says;
  } cases[] = {
      {"of another user", [&](const fs::path& target) { return ::chown(target.c_str(), kOtherUser, -1) == 0; }, false, 1,
       "belongs to another user"},
      {"writable by others", [](const fs::path& target) { return ::chmod(target.c_str(), 0777) == 0; }, false, 1,
       "other users may write to it"},
      {"writable by its group", [](const fs::path& target) { return ::chmod(target.c_str(), 0770) == 0; }, false, 1,
       "other users may write to it"},
      {"a link to a folder of another user",
       [&](const fs::path& target) { return ::chown(target.c_str(), kOtherUser, -1) == 0; }, true, 1,
       "belongs to another user"},
      {"a link to a folder others may write to", [](const fs::path& target) { return ::chmod(target.c_str(), 0757) == 0; },
       true, 1, "other users may write to it"},
      {"not there", [](const fs::path& target) { return fs::remove_all(target) > 0; }, false, 0, "nothing to start"},
  };
  for (const auto& c : cases) {
    // target always holds an installation, a registry.reg file. In the linked cases ZELTO_HOST
    // names a link to it, so the check has to judge the folder the link leads to.
    const fs::path target = host.Root() / "target";
    const fs::path folder = c.linked ? host.Root() / "link" : target;
    fs::create_directory(target);
    std::ofstream(target / "registry.reg") << "REGEDIT4\r\n";
    if (c.linked) fs::create_directory_symlink(target, folder);
    env.Set("ZELTO_HOST", folder.string());
    if (!c.prepare(target)) {
      ADD_FAILURE() << c.what << ": cannot be prepared (chown needs root)";
    } else {
      // HostFolderRefusal gives empty text only for a folder it accepts, and the session start
      // must end with the same verdict.
      EXPECT_EQ(session::HostFolderRefusal().empty(), c.status == 0) << c.what;
      std::string output;
      std::string errors;
      EXPECT_EQ(zelto::test::RunProgram("zelto-session", {"start"}, &output, &errors), c.status) << c.what << errors;
      EXPECT_NE((output + errors).find(c.says), std::string::npos) << c.what << ": " << output << errors;
      if (c.status != 0) {
        // A refusal names the folder as given in ZELTO_HOST, which is the link when there is one.
        EXPECT_NE(errors.find(folder.string()), std::string::npos) << c.what << ": " << errors;
      }
      // A refused start makes neither run nor drive_c. In the last case the folder must still be
      // absent, because a login does not create an installation.
      EXPECT_FALSE(fs::exists(target / "run")) << c.what;
      EXPECT_FALSE(fs::exists(target / "drive_c")) << c.what;
      if (c.status == 0) {
        EXPECT_FALSE(fs::exists(target)) << c.what;
      }
    }
    // Both are removed after every case so that the next case starts with a fresh target and no
    // leftover link.
    fs::remove(host.Root() / "link");
    fs::remove_all(target);
  }
}

}  // namespace
