/*
 * Sets the program up on top of Qt. Constructing the one application object sends reported
 * exceptions to its error box, has its forms destroyed before the Qt application goes, and turns
 * Qt's application state into OnActivate and OnDeactivate. Run shows the main form and handles
 * messages until Terminate sets the flag. The screen reports the primary Qt screen's size.
 */
#include "host/forms/application.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "host/forms/host.h"
#include "host/forms/services.h"
#include "host/win/gui/messagebox.h"
#include "host/win/gui/notifyicon.h"

namespace forms {
namespace {

// Every escaped exception goes through the one global application, so it is shown with the
// application's title.
void ReportToApplication(const std::string& message) { Application()->ShowException(message); }

// The Qt application is going: the forms go first, while their widgets can still be destroyed.
void DestroyApplicationForms() { Application()->DestroyComponents(); }

}  // namespace

TApplication::TApplication() : TComponent(nullptr) {
  win::host::EnsureUiThread();
  win::host::SetExceptionReporter(&ReportToApplication);
  // A post routine runs while the Qt application is being destroyed, which is when the forms'
  // widgets can still go.
  qAddPostRoutine(&DestroyApplicationForms);
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qGuiApp,
                   [this](Qt::ApplicationState state) {
                     // Other states, such as hidden or suspended, leave the active flag as it was.
                     if (state == Qt::ApplicationActive) SetActive(true);
                     if (state == Qt::ApplicationInactive) SetActive(false);
                   });
}

TApplication::~TApplication() { win::host::SetExceptionReporter(nullptr); }

void TApplication::Initialize() {
  win::host::EnsureUiThread();
  // Trays list the program's icons under the application's title.
  win::host::SetProgramTitleSource([this] { return title_; });
  host::StartProcessServices();
}

void TApplication::Run() {
  // Without a main form, Run returns at once and handles no messages.
  if (mainForm_ == nullptr) return;
  if (showMainForm_) mainForm_->Show();
  while (!terminated_) HandleMessage();
}

void TApplication::ProcessMessages() { win::host::ProcessPendingMessages(); }

void TApplication::HandleMessage() { win::host::WaitForMessage(); }

void TApplication::SetShowHint(bool show) { showHint_ = show; }

int TApplication::MessageBox(const std::string& text, const std::string& caption, win::UINT flags) {
  win::HWND owner = 0;
  // Each top-level form is checked, and the last active one in the list becomes the owner; with
  // none active the owner stays 0.
  for (TCustomForm* f : host::TopLevelForms()) {
    if (f->Active()) owner = f->Handle();
  }
  return win::MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
}

void TApplication::HandleException(TObject* sender) {
  (void)sender;
  win::host::ReportException(std::current_exception());
}

void TApplication::ShowException(const std::string& message) {
  std::string caption = title_.empty() ? QCoreApplication::applicationName().toStdString() : title_;
  MessageBox(message, caption, win::MB_OK | win::MB_ICONERROR);
}

void TApplication::SetActive(bool active) {
  // A repeated report of the same state raises no event, so the handlers hear only real changes.
  if (active == active_) return;
  active_ = active;
  win::host::Guarded([&] {
    if (active && OnActivate) OnActivate(this);
    if (!active && OnDeactivate) OnDeactivate(this);
  });
}

void TApplication::FormDestroyed(TCustomForm* form) {
  if (mainForm_ == form) mainForm_ = nullptr;
}

void TApplication::MainFormClosed() { Terminate(); }

TApplication* Application() {
  // Never deleted: its forms are destroyed before the Qt application goes (a post routine), and
  // the object itself must outlive every form that reports to it.
  static TApplication* app = new TApplication;
  return app;
}

int TScreen::Width() const {
  win::host::EnsureUiThread();
  QScreen* s = QGuiApplication::primaryScreen();
  // With no primary screen (none attached yet), the width falls back to 640 and the height to 480.
  return s != nullptr ? s->geometry().width() : 640;
}

int TScreen::Height() const {
  win::host::EnsureUiThread();
  QScreen* s = QGuiApplication::primaryScreen();
  return s != nullptr ? s->geometry().height() : 480;
}

TScreen* Screen() {
  static TScreen screen;
  return &screen;
}

}  // namespace forms
