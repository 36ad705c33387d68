#include "host/forms/wincontrol.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <cctype>

#include "host/win/scope.h"
#include "host/forms/form.h"
#include "host/forms/peer.h"

namespace forms {

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {
  handle_ = win::host::RegisterWindow(this);
  SetControlStyle(ControlStyle() | csOpaque);
  UpdatePeerLook();
}

TWinControl::~TWinControl() {
  win::host::UnregisterWindow(handle_);
  // Each child goes with its peer still inside this one. Taken out first, as RemoveControl does,
  // the peer would be a window of its own for a moment, and Qt would resolve the fonts and
  // palettes of everything in it once more for every level of nesting. Nothing shows meanwhile:
  // the child's peer is hidden here and deleted with the child.
  while (!controls_.empty()) {
    TControl* last = controls_.back();
    controls_.pop_back();
    last->parent_ = nullptr;
    last->SyncPeerVisibility();
    last->Free();
  }
}

void TWinControl::AddChild(TControl* control) {
  if (control->IsWindowed()) {
    controls_.push_back(control);
  } else {
    // The end of the non-windowed group.
    auto firstWindowed = std::find_if(controls_.begin(), controls_.end(), [](TControl* c) { return c->IsWindowed(); });
    controls_.insert(firstWindowed, control);
  }
  ControlsChanged();
}

void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) return;
  controls_.erase(it);
  control->parent_ = nullptr;
  if (control->peer_ != nullptr) control->peer_->setParent(host::PeerNursery());
  control->SyncPeerVisibility();
  if (!Destroying()) {
    ControlsChanged();
    if (control->Align() != alNone) Realign();
  }
}

win::LRESULT TWinControl::Perform(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  WndProc(m);
  return m.Result;
}

win::LRESULT TWinControl::WindowProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  return Perform(msg, wParam, lParam);
}

void TWinControl::WndProc(TMessage& message) { DefaultHandler(message); }

void TWinControl::DefaultHandler(TMessage& message) {
  // The default window procedure grants a device change (never refuses a removal).
  message.Result = message.Msg == win::WM_DEVICECHANGE ? 1 : 0;
}

void TWinControl::DisableAlign() { ++alignDisabled_; }

void TWinControl::EnableAlign() {
  if (alignDisabled_ > 0 && --alignDisabled_ == 0) Realign();
}

bool TWinControl::AlignDeferred() const { return alignDisabled_ > 0 || Loading() || Destroying() || aligning_; }

void TWinControl::Realign() {
  if (AlignDeferred()) return;
  AlignControls();
}

void TWinControl::AlignControls() {
  win::host::FlagScope aligning(aligning_);
  TRect rect = ClientRect();
  AdjustClientRect(rect);
  for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
    // Within a kind, by position along its edge; equal positions keep control order (bottom and
    // right ones: the later control goes nearer the edge), as the original platform sorts them.
    std::vector<TControl*> list;
    for (TControl* c : controls_) {
      if (c->Align() != kind || !c->Visible()) continue;
      auto before = [kind, c](TControl* other) {
        switch (kind) {
          case alTop: return c->Top() < other->Top();
          case alBottom: return c->Top() + c->Height() >= other->Top() + other->Height();
          case alLeft: return c->Left() < other->Left();
          case alRight: return c->Left() + c->Width() >= other->Left() + other->Width();
          default: return false;
        }
      };
      auto pos = std::find_if(list.begin(), list.end(), before);
      list.insert(pos, c);
    }
    for (TControl* c : list) {
      switch (kind) {
        case alTop:
          c->SetBounds(rect.Left, rect.Top, rect.Width(), c->Height());
          rect.Top += c->Height();
          break;
        case alBottom:
          c->SetBounds(rect.Left, rect.Bottom - c->Height(), rect.Width(), c->Height());
          rect.Bottom -= c->Height();
          break;
        case alLeft:
          c->SetBounds(rect.Left, rect.Top, c->Width(), rect.Height());
          rect.Left += c->Width();
          break;
        case alRight:
          c->SetBounds(rect.Right - c->Width(), rect.Top, c->Width(), rect.Height());
          rect.Right -= c->Width();
          break;
        default: c->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height()); break;
      }
    }
  }
}

bool TWinControl::Focused() const { return Peer()->hasFocus(); }

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c != nullptr; c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
  }
  return GetParentForm(this) != nullptr;
}

void TWinControl::SetFocus() { Peer()->setFocus(Qt::OtherFocusReason); }

void TWinControl::SetTabStop(bool tabStop) {
  if (tabStop == tabStop_) return;
  tabStop_ = tabStop;
  UpdatePeerLook();
}

void TWinControl::SetCtl3D(bool on) {
  parentCtl3D_ = false;
  if (on == ctl3D_) return;
  ctl3D_ = on;
  Invalidate();
}

void TWinControl::DoEnter() {
  if (OnEnter && !Destroying()) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit && !Destroying()) OnExit(this);
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

bool TWinControl::IsDialogKey(WORD key, TShiftState shift) {
  return (key == win::VK_RETURN || key == win::VK_ESCAPE) && shift == 0;
}

bool TWinControl::OfferDialogKey(WORD key) {
  TCustomForm* form = GetParentForm(this);
  return form != nullptr && form->DialogKey(key);
}

namespace {
bool IsAccelKey(WORD key) { return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'); }
// Alt with a letter or digit, as the original platform's menu key handling offers it.
bool IsAltAccel(WORD key, TShiftState shift) {
  return (shift & ssAlt) != 0 && (shift & ssCtrl) == 0 && IsAccelKey(key);
}
}  // namespace

bool TWinControl::OfferDialogChar(WORD key) {
  TCustomForm* form = GetParentForm(this);
  return form != nullptr && form->DialogChar(key);
}

bool TWinControl::MoveFocusByTab(WORD key, TShiftState shift) {
  if (key != win::VK_TAB || (shift & (ssCtrl | ssAlt)) != 0 || WantsSpecialKey(key)) return false;
  TCustomForm* form = GetParentForm(this);
  if (form == nullptr) return false;
  form->SelectNext(this, (shift & ssShift) == 0);
  return true;
}

void TWinControl::Resize() {
  Realign();
  TControl::Resize();
}

void TWinControl::Loaded() {
  TControl::Loaded();
  Realign();
}

void TWinControl::UpdatePeerLook() {
  TControl::UpdatePeerLook();
  if (Peer() != nullptr && dynamic_cast<host::Peer*>(Peer()) != nullptr) {
    Peer()->setFocusPolicy(tabStop_ ? Qt::StrongFocus : Qt::NoFocus);
  }
}

bool TWinControl::PeerEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* e = static_cast<QKeyEvent*>(event);
      WORD key = host::VirtualKeyOf(e->key());
      TShiftState shift = host::ShiftOf(e->modifiers(), Qt::NoButton);
      // A key that a child's native peer left unhandled travels on to this peer: the child had
      // its key events, only Enter and Escape still go to the form's default and cancel buttons.
      QWidget* focus = QApplication::focusWidget();
      if (focus != nullptr && focus != Peer() && Peer()->isAncestorOf(focus)) {
        if (event->type() == QEvent::KeyPress && IsDialogKey(key, shift)) return OfferDialogKey(key);
        if (event->type() == QEvent::KeyPress && IsAltAccel(key, shift)) return OfferDialogChar(key);
        return false;
      }
      if (event->type() == QEvent::KeyRelease) {
        if (e->isAutoRepeat() || key == 0) return false;
        KeyUp(key, shift);
        return key == 0;
      }
      if (key != 0) {
        KeyDown(key, shift);
        if (key == 0) return true;
        if (IsDialogKey(key, shift) && !WantsSpecialKey(key) && OfferDialogKey(key)) return true;
        if (MoveFocusByTab(key, shift)) return true;
        if (IsAltAccel(key, shift)) {
          OfferDialogChar(key);
          return true;  // Alt with a letter is never typed text
        }
      }
      QString text = e->text();
      if (text.size() == 1 && text[0].unicode() < 0x100) {
        char c = static_cast<char>(text[0].unicode());
        KeyPress(c);
        if (c == 0) return true;
        // The letter alone is an accelerator where the focus takes no characters.
        const WORD upper = static_cast<WORD>(std::toupper(static_cast<unsigned char>(c)));
        if ((shift & (ssAlt | ssCtrl)) == 0 && !WantsChars() && IsAccelKey(upper) && OfferDialogChar(upper)) {
          return true;
        }
      }
      return false;
    }
    case QEvent::FocusIn:
      DoEnter();
      return false;
    case QEvent::FocusOut:
      DoExit();
      return false;
    default: return TControl::PeerEvent(event);
  }
}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

}  // namespace forms
