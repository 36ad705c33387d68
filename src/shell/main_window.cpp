#include "shell/main_window.h"

#include <cstring>

#include "card/card_tables.h"
#include "card/config_bridge.h"
#include "card/driver_contract.h"
#include "shell/mix_control_wnd.h"
#include "shell/program.h"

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
  DestroyControlWindow();
  QuitFlag = true;
}

}  // namespace shell
