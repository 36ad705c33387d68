#include "shell/main_window.h"

#include <cstring>

#include "card/card_tables.h"
#include "card/config_bridge.h"
#include "card/driver_contract.h"
#include "host/forms/application.h"

namespace shell {

TfrmMain::TfrmMain(forms::TComponent* owner) : forms::TForm(owner) {
  BeginLoading();
  SetName("frmMain");
  EndLoading();
}

void TfrmMain::WndProc(forms::TMessage& message) {
  if (message.Msg == win::WM_DEVICECHANGE) {
    WMDeviceChange(message);
    return;
  }
  forms::TForm::WndProc(message);
}

void TfrmMain::WMDeviceChange(forms::TMessage& message) {
  // Every device change is answered TRUE, so that a removal is never refused.
  message.Result = win::TRUE;
  if (message.WParam != win::DBT_DEVICEQUERYREMOVE || message.LParam == 0) return;
  const auto* header = reinterpret_cast<const win::DEV_BROADCAST_DEVNODE*>(message.LParam);
  if (header->dbcd_devicetype != win::DBT_DEVTYP_DEVNODE) return;
  for (int c = 0; c < card::CardCount && c < card::kMaxCards; ++c) {
    if (card::CardDevNode[c] == header->dbcd_devnode) {
      ReleaseCard();
      return;
    }
  }
}

void TfrmMain::ReleaseCard() {
  // The driver learns of the removal through the first word of the configuration record.
  unsigned char config[card::kConfigRecordSize] = {};
  if (card::CallDriverConfig(card::CFG_GETCONFIG, config, sizeof config)) {
    const std::int32_t removal = -1;
    std::memcpy(config, &removal, sizeof removal);
    card::CallDriverConfig(card::CFG_SETCONFIG, config, sizeof config);
  }
  // The control window, and with it every mixer window and its control handles, goes when the
  // program's loop ends (RunMixerManager), that is as soon as this message is done when the loop
  // delivered it. The removal may also come through a nested loop: a modal dialog's, or the
  // pending messages handled between the windows of a load. Destroying the windows there would
  // pull them from under the handlers that run them; so modal dialogs end as cancelled and every
  // running handler returns first.
  QuitFlag = true;
  forms::Application()->Terminate();
}

}  // namespace shell
