#include "remover/main_form.h"

#include "host/forms/application.h"
#include "host/forms/make_control.h"
#include "host/win/gui/messagebox.h"
#include "remover/program_start.h"

namespace remover {

TfrmMain::TfrmMain(forms::TComponent* owner) : forms::TForm(owner) {
  BeginLoading();
  SetName("frmMain");
  SetBorderStyle(forms::bsDialog);
  SetBorderIcons(forms::biSystemMenu | forms::biMinimize);
  SetPosition(forms::poScreenCenter);
  SetClientWidth(275);
  SetClientHeight(87);

  Panel1 = new forms::TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(forms::alClient);
  Panel1->SetBevelInner(forms::bvRaised);
  Panel1->SetBevelOuter(forms::bvLowered);
  Panel1->SetCaption("");

  Label1 = forms::MakeControl<forms::TLabel>(this, Panel1, "Label1", 12, 12, 160, 13);
  Label1->SetCaption("Progress of deinstallation process:");

  ProgressBar = forms::MakeControl<forms::TProgressBar>(this, Panel1, "ProgressBar", 12, 32, 253, 16);
  ProgressBar->SetMin(0);
  ProgressBar->SetMax(100);
  ProgressBar->SetPosition(0);

  lbAction = new forms::TLabel(this);
  lbAction->SetName("lbAction");
  lbAction->SetParent(Panel1);
  lbAction->SetAutoSize(false);
  lbAction->SetBounds(12, 56, 257, 17);
  lbAction->SetCaption("");

  OnCreate = [this](forms::TObject* sender) { FormCreate(sender); };
  OnActivate = [this](forms::TObject* sender) { FormActivate(sender); };
  EndLoading();
}

void TfrmMain::FormCreate(forms::TObject*) { SetCaption("ZeltoRemover"); }

// The procedure must not run inside the activation: it starts from the message loop once the
// window is up. Only the first activation starts it; a later one (the window regaining the focus
// after one of the procedure's boxes) would run it a second time.
void TfrmMain::FormActivate(forms::TObject*) {
  if (startPosted_) return;
  startPosted_ = true;
  win::PostMessageA(Handle(), WM_START_REMOVAL, 0, 0);
}

void TfrmMain::WndProc(forms::TMessage& message) {
  if (message.Msg == WM_START_REMOVAL) {
    TRemovalProcedure(*this, ProgramState()).Execute();
    return;
  }
  forms::TForm::WndProc(message);
}

void TfrmMain::SetAction(const std::string& text) { lbAction->SetCaption(text); }
void TfrmMain::SetProgress(int position) { ProgressBar->SetPosition(position); }
void TfrmMain::ProcessMessages() { forms::Application()->ProcessMessages(); }
int TfrmMain::ShowMessage(const std::string& text, const std::string& caption, win::UINT flags) {
  return win::MessageBoxA(Handle(), text.c_str(), caption.c_str(), flags);
}
void TfrmMain::CloseWindow() { Close(); }

}  // namespace remover
