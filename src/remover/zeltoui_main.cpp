// The driver remover zeltoui. It reads no command line, as on Windows; only a request for its
// usage or version is answered, before it asks or removes anything.
#include "host/win/command_options.h"
#include "remover/program_start.h"

namespace {

constexpr const char* kUsage =
    "usage: zeltoui [--help | --version]\n"
    "The Zelto driver remover: after asking, it takes the card's driver and the mixer manager off\n"
    "the host folder. See zeltoui(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = win::host::AnswerInformationOption(argc, argv, "zeltoui", kUsage)) return *answered;
  return remover::RunRemover();
}
