#pragma once
// The application object: title, main form, activation events, the message loop, and the report
// of exceptions that escape event handlers.
#include <string>

#include "host/forms/form.h"

namespace forms {

namespace host {
void ClearTerminated();
}

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;
  const char* ClassName() const override { return "TApplication"; }

  void Initialize();
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  win::HICON Icon() const { return icon_; }
  void SetIcon(win::HICON icon) { icon_ = icon; }

  TCustomForm* MainForm() const { return mainForm_; }
  // Creates a form owned by the application; the first form created becomes the main form.
  template <typename T>
  void CreateForm(T*& reference) {
    reference = new T(this);
    if (mainForm_ == nullptr) mainForm_ = reference;
  }
  bool ShowMainForm() const { return showMainForm_; }
  void SetShowMainForm(bool show) { showMainForm_ = show; }
  // Shows the main form (when ShowMainForm) and handles messages until Terminated.
  void Run();
  // Handles every pending message and event, without waiting.
  void ProcessMessages();
  // Handles the next message, waiting while there is none.
  void HandleMessage();
  void Terminate() { terminated_ = true; win::host::WakeUiThread(); }
  bool Terminated() const { return terminated_; }

  // True while one of the application's windows has the focus.
  bool Active() const { return active_; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show);

  // Shows the message box with the active form as owner.
  int MessageBox(const std::string& text, const std::string& caption, win::UINT flags);
  // Reports the exception being handled (call from a catch block): the silent abort is dropped,
  // any other is shown with the error icon, its message and the application title.
  void HandleException(TObject* sender);
  void ShowException(const std::string& message);

  TNotifyEvent OnActivate;    // the application gained the focus from another one
  TNotifyEvent OnDeactivate;  // it lost the focus to another one

  // Host side: the window system (or the automation channel) reports activation of the program.
  void SetActive(bool active);
  void FormDestroyed(TCustomForm* form);
  void MainFormClosed();

 private:
  friend void host::ClearTerminated();
  std::string title_;
  win::HICON icon_ = 0;
  TCustomForm* mainForm_ = nullptr;
  bool showMainForm_ = true;
  bool terminated_ = false;
  bool active_ = false;
  bool showHint_ = true;
};

// The program's one application object, created on first use (with the Qt application).
TApplication* Application();

// The screen the forms are placed on.
class TScreen {
 public:
  int Width() const;
  int Height() const;
};
TScreen* Screen();

}  // namespace forms
