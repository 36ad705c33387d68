#pragma once
// The remover's only window: a small dialog with the progress of the removal. It posts itself a
// start message when it is first activated and runs the removal procedure in that message's
// handler, so that the procedure starts once the window is on the screen.
#include "host/forms/form.h"
#include "host/forms/label.h"
#include "host/forms/panel.h"
#include "host/forms/progressbar.h"
#include "remover/removal_procedure.h"

namespace remover {

// WM_USER + 1: the start message.
constexpr win::UINT WM_START_REMOVAL = 0x0401;

class TfrmMain : public forms::TForm, private RemovalView {
 public:
  explicit TfrmMain(forms::TComponent* owner);
  const char* ClassName() const override { return "TfrmMain"; }

  forms::TPanel* Panel1;
  forms::TLabel* Label1;
  forms::TProgressBar* ProgressBar;
  forms::TLabel* lbAction;

  void FormCreate(forms::TObject* sender);
  void FormActivate(forms::TObject* sender);

 protected:
  void WndProc(forms::TMessage& message) override;

 private:
  void SetAction(const std::string& text) override;
  void SetProgress(int position) override;
  void ProcessMessages() override;
  int ShowMessage(const std::string& text, const std::string& caption, win::UINT flags) override;
  void CloseWindow() override;

  bool startPosted_ = false;
};

}  // namespace remover
