#pragma once
// Windowed controls: a window handle, child controls in control order, alignment of the children,
// focus and keyboard events, and a WndProc for the messages posted or sent to the handle.
#include <vector>

#include "host/forms/control.h"

namespace forms {

class TWinControl : public TControl, private win::host::Window {
 public:
  explicit TWinControl(TComponent* owner);
  // Destroys the child controls (the last first) before the control itself.
  ~TWinControl() override;
  const char* ClassName() const override { return "TWinControl"; }
  bool IsWindowed() const override { return true; }

  // Child controls in control order: the non-windowed ones first, then the windowed ones, each
  // group in the order in which the controls joined this parent.
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }
  void InsertControl(TControl* control) { control->SetParent(this); }
  void RemoveControl(TControl* control);

  // Valid from construction to destruction; messages to it reach WndProc.
  win::HWND Handle() const { return handle_; }
  bool HandleAllocated() const { return handle_ != 0; }
  // Calls WndProc directly; exceptions propagate to the caller.
  win::LRESULT Perform(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);

  // Alignment of the children: each aligned, visible child in turn takes its edge of what is left
  // of the client rectangle (tops, then bottoms, lefts, rights, then client-aligned ones; within a
  // kind, by position along that edge, then control order). Deferred while disabled or loading.
  void DisableAlign();
  void EnableAlign();
  void Realign();

  bool Focused() const;
  bool CanFocus() const;
  virtual void SetFocus();
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool tabStop);
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int order) { tabOrder_ = order; }
  // Stored for the look of the original platform's 3-D borders.
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool on);
  bool ParentCtl3D() const { return parentCtl3D_; }
  void SetParentCtl3D(bool parent) { parentCtl3D_ = parent; }

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

 protected:
  // The control's message handler. Overrides handle their messages and pass the others on to the
  // inherited one; the default handling ends in DefaultHandler.
  virtual void WndProc(TMessage& message);
  // What the original platform's default window procedure does (WM_DEVICECHANGE answers TRUE).
  virtual void DefaultHandler(TMessage& message);
  // The part of the client rectangle that aligned children share (a panel leaves its bevels out).
  virtual void AdjustClientRect(TRect& rect) const { (void)rect; }
  // A child joined or left (after the list changed).
  virtual void ControlsChanged() {}
  virtual void DoEnter();  // runs OnEnter
  virtual void DoExit();   // runs OnExit
  // Key hooks run OnKeyDown / OnKeyUp / OnKeyPress; a handler may set Key to 0 to swallow it.
  virtual void KeyDown(WORD& key, TShiftState shift);
  virtual void KeyUp(WORD& key, TShiftState shift);
  virtual void KeyPress(char& key);
  // Keys the control handles itself although the form would use them (Enter, Escape, arrows).
  virtual bool WantsSpecialKey(WORD key) const { (void)key; return false; }
  // Controls that take typed characters (edits, lists, combo boxes): a letter typed into them is
  // theirs, not an accelerator of another control.
  virtual bool WantsChars() const { return false; }
  void Resize() override;
  void Loaded() override;
  void UpdatePeerLook() override;
  bool PeerEvent(QEvent* event) override;

 private:
  friend class TControl;
  friend class host::PeerFilter;
  win::LRESULT WindowProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) override;
  static bool IsDialogKey(WORD key, TShiftState shift);
  bool OfferDialogKey(WORD key);
  bool OfferDialogChar(WORD key);
  // Tab and Shift+Tab move the focus through the form in tab order.
  bool MoveFocusByTab(WORD key, TShiftState shift);
  void AddChild(TControl* control);
  void AlignControls();
  bool AlignDeferred() const;

  std::vector<TControl*> controls_;
  std::span<TControl* const> ChildControls() const override { return controls_; }
  win::HWND handle_ = 0;
  int alignDisabled_ = 0;
  bool aligning_ = false;
  bool tabStop_ = false;
  int tabOrder_ = -1;
  bool ctl3D_ = true;
  bool parentCtl3D_ = true;
};

// A windowed control that paints itself (panels, the product's own controls).
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* owner);
  const char* ClassName() const override { return "TCustomControl"; }
  using TControl::Canvas;
};

}  // namespace forms
