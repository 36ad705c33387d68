#include "host/forms/services.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/forms/automation.h"
#include "host/forms/host.h"
#include "host/win/gui/devicechange.h"
#include "host/win/host_folder.h"

namespace forms::host {

void StartProcessServices() {
  // Nothing of a host folder that another user could have prepared is used: the program ends
  // before it reads or makes anything there.
  if (const std::string problem = win::host::HostFolderProblem(); !problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, problem.c_str());
    std::exit(1);
  }
  win::host::StartDeviceChangeDelivery([] {
    std::vector<win::HWND> windows;
    for (TCustomForm* form : TopLevelForms()) windows.push_back(form->Handle());
    return windows;
  });
  StartAutomationFromEnvironment();
}

}  // namespace forms::host
