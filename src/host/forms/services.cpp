#include "host/forms/services.h"

#include "host/forms/automation.h"
#include "host/forms/host.h"
#include "host/win/gui/devicechange.h"

namespace forms::host {

void StartProcessServices() {
  win::host::StartDeviceChangeDelivery([] {
    std::vector<win::HWND> windows;
    for (TCustomForm* form : TopLevelForms()) windows.push_back(form->Handle());
    return windows;
  });
  StartAutomationFromEnvironment();
}

}  // namespace forms::host
