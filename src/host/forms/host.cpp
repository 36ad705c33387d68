// Host-side access to the forms: lookup, rendering and simulated input.
#include "host/forms/host.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cctype>

#include "host/forms/peer.h"
#include "host/win/names.h"

namespace forms::host {
namespace {

// Any button other than right or middle maps to the left button.
Qt::MouseButton QtButton(TMouseButton b) {
  switch (b) {
    case mbRight: return Qt::RightButton;
    case mbMiddle: return Qt::MiddleButton;
    default: return Qt::LeftButton;
  }
}

Qt::KeyboardModifiers QtModifiers(TShiftState s) {
  Qt::KeyboardModifiers m;
  if (s & ssShift) m |= Qt::ShiftModifier;
  if (s & ssCtrl) m |= Qt::ControlModifier;
  if (s & ssAlt) m |= Qt::AltModifier;
  return m;
}

// Only the mouse-button bits of the shift state become Qt buttons; the keyboard bits go through
// QtModifiers.
Qt::MouseButtons QtButtons(TShiftState s) {
  Qt::MouseButtons b;
  if (s & ssLeft) b |= Qt::LeftButton;
  if (s & ssRight) b |= Qt::RightButton;
  if (s & ssMiddle) b |= Qt::MiddleButton;
  return b;
}

}  // namespace

TCustomForm* FindForm(const std::string& name) {
  for (TCustomForm* f : TopLevelForms()) {
    if (win::host::EqualNoCase(f->Name(), name)) return f;
  }
  return nullptr;
}

QImage RenderForm(TCustomForm* form) {
  // Realigning first makes a pending alignment show in the grabbed image.
  win::host::Guarded([&] { form->Realign(); });
  return form->Peer()->grab().toImage();
}

bool SaveFormPng(TCustomForm* form, const std::string& path) {
  return RenderForm(form).save(QString::fromStdString(path), "PNG");
}

void SimulateMouse(TControl* control, MouseAction action, TMouseButton button, int x, int y, TShiftState shift) {
  // A windowless control takes no input: the press lands on the parent that draws it.
  for (; control->Windowless() && control->Parent() != nullptr; control = control->Parent()) {
    // Offsets add up on the way to a windowed parent, e.g. a label at (10,5) turns the point (3,4)
    // into (13,9) on its parent's peer.
    x += control->Left();
    y += control->Top();
  }
  QWidget* w = control->Peer();
  if (w == nullptr) return;  // a windowless control on no parent is nowhere on the screen
  QPointF local(x, y);
  QPointF global = w->mapToGlobal(local);
  QEvent::Type type = QEvent::MouseMove;
  Qt::MouseButton b = QtButton(button);
  Qt::MouseButtons held = QtButtons(shift);
  // The held buttons are the shift state's buttons plus the acting button on a press or double
  // click and without it on a release; a move, the default event type, reports no acting button.
  switch (action) {
    case MouseAction::Press:
      type = QEvent::MouseButtonPress;
      held |= b;
      break;
    case MouseAction::DoubleClick:
      type = QEvent::MouseButtonDblClick;
      held |= b;
      break;
    case MouseAction::Release:
      type = QEvent::MouseButtonRelease;
      held &= ~b;
      break;
    case MouseAction::Move: b = Qt::NoButton; break;
  }
  // The local point is passed as both the local and the scene position.
  QMouseEvent event(type, local, local, global, b, held, QtModifiers(shift));
  QCoreApplication::sendEvent(w, &event);
}

void SimulateClick(TControl* control) {
  // The centre of the client area, e.g. (37,12) for a 75x25 client.
  int x = control->ClientWidth() / 2, y = control->ClientHeight() / 2;
  SimulateMouse(control, MouseAction::Press, mbLeft, x, y);
  SimulateMouse(control, MouseAction::Release, mbLeft, x, y);
}

void SimulateKey(TControl* control, WORD key, TShiftState shift) {
  TControl* target = control;
  // A control without a window of its own has no peer, so the key goes to its form; with no form
  // nothing is sent.
  if (!target->IsWindowed()) target = GetParentForm(control);
  if (target == nullptr) return;
  QWidget* w = target->Peer();
  int qtKey = QtKeyOf(key);
  QString text;
  // Only digits, space, letters, Return and Escape carry text; a letter is lowercase unless
  // ssShift is set, e.g. 'A' without Shift gives "a".
  if ((key >= '0' && key <= '9') || key == win::VK_SPACE) text = QChar(key);
  if (key >= 'A' && key <= 'Z') text = QChar((shift & ssShift) ? key : std::tolower(key));
  if (key == win::VK_RETURN) text = "\r";
  if (key == win::VK_ESCAPE) text = QChar(27);
  QKeyEvent press(QEvent::KeyPress, qtKey, QtModifiers(shift), text);
  QCoreApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, QtModifiers(shift), text);
  QCoreApplication::sendEvent(w, &release);
}

void SimulateClose(TCustomForm* form) {
  QCloseEvent event;
  QCoreApplication::sendEvent(form->Peer(), &event);
}

void SimulateUserResize(TCustomForm* form, int clientWidth, int clientHeight) {
  win::host::Guarded([&] { form->UserResized(clientWidth, clientHeight); });
}

// Only a non-separator entry with that identifier counts; a greyed one sends nothing and returns
// false.
bool ChooseSystemMenuEntry(TCustomForm* form, win::UINT id) {
  for (const auto& e : win::host::SystemMenuEntries(form->Handle())) {
    if (!e.separator && e.id == id) {
      if (e.grayed) return false;
      win::SendMessageA(form->Handle(), win::WM_SYSCOMMAND, id, 0);
      return true;
    }
  }
  return false;
}

void ActivateForm(TCustomForm* form) {
  // Every other active form is deactivated before this one is activated; the native window is
  // activated only when the form is visible.
  for (TCustomForm* f : TopLevelForms()) {
    if (f != form && f->Active()) win::host::Guarded([&] { f->ActivateChanged(false); });
  }
  win::host::Guarded([&] { form->ActivateChanged(true); });
  if (form->Visible()) form->Peer()->activateWindow();
}

void SetApplicationActive(bool active) { Application()->SetActive(active); }

void ClearTerminated() { Application()->terminated_ = false; }

}  // namespace forms::host
