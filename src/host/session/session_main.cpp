// session: the host's session start and the start of a program on a machine set up first.
//
//   session start            at logon: the card service, then every program under the Run key
//   session open PROGRAM     a user's start of PROGRAM (a program of the host's program folder):
//                            a host never laid out gets a demo installation, the card service is
//                            started, then PROGRAM replaces this process
//
// Either starts a program once a host (instances.h): while one that it started runs, starting it
// again shows the running one (its notification icon's double click) and ends with status 0.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/session/instances.h"
#include "host/session/logon.h"
#include "host/session/machine.h"
#include "host/win/command_options.h"
#include "host/win/host_folder.h"
#include "host/win/locks.h"
#include "host/win/names.h"
#include "host/win/paths.h"
#include "host/win/show_request.h"

namespace {

constexpr const char* kUsage =
    "usage: zelto-session [start]\n"
    "       zelto-session open PROGRAM [ARGUMENT...]\n"
    "       zelto-session --help | --version\n";

void Report(const std::string& message) { std::cerr << "zelto-session: " << message << '\n'; }

// Asks the program that runs already as process `pid` to show itself and says how that went;
// false when it turned out gone and is to be started anew. A program that runs but does not answer
// (it hangs, or has no window) is left alone: *unanswered tells.
bool ShowRunning(const std::string& what, pid_t pid, bool* unanswered) {
  switch (win::host::RequestShow(pid, session::ShowWaitFor(pid))) {
    case win::host::ShowAnswer::Shown:
      std::cout << "zelto-session: " << what << " runs already (process " << pid << "); it is shown\n";
      return true;
    case win::host::ShowAnswer::NothingShown:
      std::cout << "zelto-session: " << what << " runs already (process " << pid << ")\n";
      return true;
    case win::host::ShowAnswer::NoAnswer:
      std::cout << "zelto-session: " << what << " runs already (process " << pid << ") and does not answer\n";
      *unanswered = true;
      return true;
    case win::host::ShowAnswer::Gone:
      break;
  }
  return false;
}

int SessionStart() {
  // Nothing in a host folder that may not be used is read or started: the login says why.
  if (const std::string refusal = session::HostFolderRefusal(); !refusal.empty()) {
    Report(refusal);
    return 1;
  }
  if (!session::HostLaidOut()) {
    // Nothing was ever installed on this host: there is no card to bring up and nothing to run.
    std::cout << "zelto-session: no installation in " << win::host::HostFolder().string() << "; nothing to start\n";
    return 0;
  }
  int status = 0;
  // Two logons at the same moment: the second waits for the first, then finds its programs running.
  const session::StartLock lock;
  if (!lock.Locked()) {
    Report("another session start holds the start lock; starting without it");
    status = 1;
  }
  if (std::string failure = session::StartCardService(); !failure.empty()) {
    Report(failure);
    status = 1;  // the programs still start, and report the missing card themselves
  }
  // A command named by two entries starts once: a system updated from an earlier release keeps
  // the manager under its old entry name beside the new one, and one icon is what its user wants.
  std::vector<std::string> started;
  for (const session::RunEntry& entry : session::RunEntries()) {
    const bool again = std::any_of(started.begin(), started.end(), [&](const std::string& command) {
      return win::host::EqualNoCase(command, entry.command);
    });
    const std::string what = entry.name + " (" + entry.command + ")";
    if (again) {
      std::cout << "zelto-session: " << what << " started already\n";
      continue;
    }
    const std::filesystem::path program = session::RunEntryProgram(entry);
    const std::string key = program.empty() ? std::string() : session::InstanceKey(program);
    if (!key.empty()) {
      bool unanswered = false;
      if (const auto running = session::RunningInstance(key); running && ShowRunning(what, *running, &unanswered)) {
        started.push_back(entry.command);
        continue;
      }
    }
    pid_t pid = 0;
    const std::string failure = session::StartRunEntry(entry, &pid);
    if (!failure.empty()) {
      std::cout << "zelto-session: not started " << what << ": " << failure << '\n';
      continue;
    }
    started.push_back(entry.command);
    std::cout << "zelto-session: started " << what << '\n';
    if (!key.empty() && pid > 0 && !session::RecordInstance(key, pid)) {
      Report("cannot record " + what + " as running; a second start would start it again");
    }
  }
  return status;
}

int Open(const std::vector<std::string>& args) {
  const std::string& program = args[0];
  if (program.empty() || program.find('/') != std::string::npos || program == "." || program == "..") {
    Report("open: \"" + program + "\" is not a program name");
    return 2;
  }
  const std::filesystem::path path = win::host::BinDir() / program;
  if (::access(path.c_str(), X_OK) != 0) {
    Report("open: no program " + path.string());
    return 2;
  }
  // Failures are reported here and the program still starts: it tells its user, in its own
  // window, that the card cannot be reached, where a terminal's message would go unseen.
  if (!session::HostLaidOut()) {
    std::string warning;
    const int cards = session::FirstLayoutCards(&warning);
    if (!warning.empty()) Report(warning);
    if (std::string failure = session::LayOutHost(cards); !failure.empty()) Report(failure);
  }
  if (std::string failure = session::StartCardService(); !failure.empty()) Report(failure);

  // One of the program a host: a second start shows the first. The lock is held until this
  // process becomes the program (it is closed on exec), so a start at the same moment finds it.
  const session::StartLock lock;
  if (!lock.Locked()) Report("another start holds the start lock; starting without it");
  const std::string key = session::InstanceKey(path);
  if (const auto running = session::RunningInstance(key); running) {
    // The user asked for a window: a running program that shows none is a failure to report.
    bool unanswered = false;
    if (ShowRunning(program, *running, &unanswered)) return unanswered ? 1 : 0;
  }
  if (!session::RecordInstance(key, getpid())) {
    Report("open: cannot record " + program + " as running; a second start would start it again");
  }

  std::vector<char*> argv;
  std::vector<std::string> owned = args;
  for (std::string& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::cout.flush();
  ::execv(path.c_str(), argv.data());
  Report("open: cannot run " + path.string() + ": " + std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = win::host::AnswerInformationOption(argc, argv, "zelto-session", kUsage)) return *answered;
  const std::vector<std::string> args(argv + 1, argv + argc);
  win::host::SetLockWaitBound(std::chrono::duration_cast<std::chrono::milliseconds>(session::kStartLockWait));
  // A host folder refused on the way (made unusable while the session starts) ends it with the
  // reason, never with an abort and a core at every login.
  try {
    if (args.empty() || (args.size() == 1 && args[0] == "start")) return SessionStart();
    if (args[0] == "open" && args.size() >= 2) return Open({args.begin() + 1, args.end()});
  } catch (const win::host::HostFolderRefused& refused) {
    Report(refused.what());
    return 1;
  }
  std::cerr << kUsage;
  return 2;
}
