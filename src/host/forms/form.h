#pragma once
// Forms: top-level windows. Left/Top/Width/Height are the outer bounds with a nominal Windows 95
// frame (see FrameMetrics); ClientWidth/ClientHeight are the inside, which is the Qt window's
// size. A form exists, has a handle and receives messages without ever being shown.
//
// Building a form: the derived constructor calls BeginLoading(), creates its components and sets
// their properties in the order of its description, sets its event handlers (OnCreate among them)
// and calls EndLoading(), which runs Loaded() on every component that the form owns, lays out the
// aligned controls and then runs OnCreate. An exception that escapes OnCreate is reported by the
// application (the silent abort dropped) and the form stays constructed, as on the original
// platform. Destroy a form with Free() (or by its owner), which runs OnDestroy first.
#include <memory>

#include "host/forms/wincontrol.h"
#include "host/win/gui/sysmenu.h"

namespace forms {

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderIcons = unsigned;
constexpr TBorderIcons biSystemMenu = 0x1;
constexpr TBorderIcons biMinimize = 0x2;
constexpr TBorderIcons biMaximize = 0x4;
constexpr TBorderIcons biHelp = 0x8;
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

// The fixed Windows 95 frame of a border style: the border on each side (4 pixels for sizeable
// styles, 3 for fixed ones, 0 for bsNone) and the caption bar (18 pixels and a 1-pixel line; 15
// and 1 for tool windows). So a bsSingle form is its client size plus 6 by 25.
struct FrameMetrics {
  int border;
  int caption;
};
FrameMetrics FrameMetricsOf(TFormBorderStyle style);

class TCustomForm : public TWinControl, private win::host::TopLevelWindow {
 public:
  // Forms are created hidden, at the designed position, with the border style bsSizeable, all
  // border icons and the button-face colour.
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;
  const char* ClassName() const override { return "TCustomForm"; }
  bool IsForm() const override { return true; }

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position);
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState state);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle style);
  win::HICON Icon() const { return icon_; }
  void SetIcon(win::HICON icon);
  // The application's tooltip switch for this form's controls.
  bool FormShowHint() const { return ShowHint(); }

  // Every change of size (by code, by the user, by maximising) first asks WM_GETMINMAXINFO and
  // clamps the outer size to its tracking limits.
  void SetBounds(int left, int top, int width, int height) override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int width) override;
  void SetClientHeight(int height) override;

  // Show: visible and OnShow (and centred first when Position says so); Hide: hidden and OnHide.
  void SetVisible(bool visible) override;
  // Asks OnCloseQuery, then OnClose with the action (caHide by default; caNone keeps the form;
  // caFree destroys it later, when the current message is done; caMinimize minimises). Closing
  // the main form ends the application's Run.
  void Close();
  // Destroys the form later, when the current message is done (safe from its own handlers).
  void Release();
  // Shows the form modally: other forms take no input and a nested message loop runs until
  // ModalResult is non-zero; then the form is hidden (as Close does) and the result returned.
  // The application's end or the session's end (win::host::EndSession) ends it with mrCancel.
  int ShowModal();
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result);
  bool Modal() const { return modal_; }
  bool Active() const { return active_; }
  // Offers a key to the controls (default button Enter, cancel button Escape), depth first in
  // control order; true when one took it.
  bool DialogKey(WORD key) override;
  // Offers an accelerator letter to the controls, depth first in control order; true when one
  // took it.
  bool DialogChar(WORD key) override;
  // Moves the focus from `current` to the next (or previous) control in tab order that has a
  // tab stop and can take the focus, round the form's end. Tab order: each parent's windowed
  // children by TabOrder (unset ones after, in control order), each followed by its own.
  void SelectNext(TWinControl* current, bool forward);

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;

  // Host side: the window system activated or deactivated the form's window, or the user resized
  // it to a new client size (clamped like any size change).
  void ActivateChanged(bool active);
  void UserResized(int clientWidth, int clientHeight);

 protected:
  void BeginLoading();
  void EndLoading();
  void WndProc(TMessage& message) override;
  void Paint() override;
  void BeforeDestruction() override;
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& action);
  virtual bool CloseQuery();
  virtual void Activate();
  virtual void Deactivate();
  void TextChanged() override;
  bool PeerEvent(QEvent* event) override;

 private:
  friend class TApplication;
  void SetPlacement(win::HWND insertAfter, int x, int y, int cx, int cy, win::UINT flags) override;
  bool SystemCommandEnabled(win::UINT command) const override;
  void SystemCommand(win::UINT command);
  win::MINMAXINFO AskSizeLimits();
  void ApplyWindowFlags();
  void ApplyWindowState();
  void PlaceOnScreen();
  void PeerMovedByUser();
  void StoreBounds(int left, int top, int width, int height);
  void SyncWindowGeometry();
  void ShowSystemMenu(int x, int y);
  void CloseModal();

  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TPosition position_ = poDesigned;
  TWindowState windowState_ = wsNormal;
  TFormStyle formStyle_ = fsNormal;
  bool topmost_ = false;
  win::HICON icon_ = 0;
  int modalResult_ = 0;
  bool modal_ = false;
  bool active_ = false;
  bool releasing_ = false;
  bool destroyedRun_ = false;
  bool adjustingPeer_ = false;
  TRect normalBounds_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
  const char* ClassName() const override { return "TForm"; }
};

// The form that a control stands on, or null.
TCustomForm* GetParentForm(const TControl* control);

}  // namespace forms
