// The mixer manager. It reads no command line, as on Windows; only a request for its usage or
// version is answered, before anything starts (no host, no card, no icon).
#include "host/win/command_options.h"
#include "shell/program.h"

namespace {

constexpr const char* kUsage =
    "usage: zelto95 [--help | --version]\n"
    "The mixer manager of the Zelto sound card: its icon in the notification area opens the\n"
    "control window and the mixer windows. A host never set up gets a demo installation on the\n"
    "first start (ZELTO_CARDS cards, default 1), and the card service is started. See zelto95(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = win::host::AnswerInformationOption(argc, argv, "zelto95", kUsage)) return *answered;
  return shell::RunMixerManager();
}
