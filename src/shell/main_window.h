#pragma once
// The hidden main window: it has no controls, is never shown, and exists to receive the system's
// device-change broadcasts. When a card is about to be removed it marks the removal in the
// driver's configuration, ends modal dialogs and the program's loop; at the loop's end the program
// releases the card by destroying the control window.
#include "host/forms/forms.h"
#include "shell/program_windows.h"

namespace shell {

class TfrmMain : public forms::TForm {
 public:
  explicit TfrmMain(forms::TComponent* owner);
  const char* ClassName() const override { return "TfrmMain"; }

 protected:
  void WndProc(forms::TMessage& message) override;

 private:
  void WMDeviceChange(forms::TMessage& message);
  void ReleaseCard();
};

}  // namespace shell
