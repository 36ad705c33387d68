// session: the host's session start and the start of a program on a machine set up first.
//
//   session start            at logon: the card service, then every program under the Run key
//   session open PROGRAM     a user's start of PROGRAM (a program of the host's program folder):
//                            a host never laid out gets a demo installation, the card service is
//                            started, then PROGRAM replaces this process
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/session/logon.h"
#include "host/session/machine.h"
#include "host/win/names.h"
#include "host/win/paths.h"

namespace {

constexpr const char* kUsage =
    "usage: zelto-session [start]\n"
    "       zelto-session open PROGRAM [ARGUMENT...]\n";

void Report(const std::string& message) { std::cerr << "zelto-session: " << message << '\n'; }

int SessionStart() {
  if (!session::HostLaidOut()) {
    // Nothing was ever installed on this host: there is no card to bring up and nothing to run.
    std::cout << "zelto-session: no installation in " << win::host::HostFolder().string() << "; nothing to start\n";
    return 0;
  }
  int status = 0;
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
    if (again) {
      std::cout << "zelto-session: " << entry.name << " (" << entry.command << ") started already\n";
      continue;
    }
    const std::string failure = session::StartRunEntry(entry);
    if (failure.empty()) started.push_back(entry.command);
    if (failure.empty()) {
      std::cout << "zelto-session: started " << entry.name << " (" << entry.command << ")\n";
    } else {
      std::cout << "zelto-session: not started " << entry.name << " (" << entry.command << "): " << failure << '\n';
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
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || (args.size() == 1 && args[0] == "start")) return SessionStart();
  if (args[0] == "open" && args.size() >= 2) return Open({args.begin() + 1, args.end()});
  if (args[0] == "-h" || args[0] == "--help") {
    std::cout << kUsage;
    return 0;
  }
  std::cerr << kUsage;
  return 2;
}
