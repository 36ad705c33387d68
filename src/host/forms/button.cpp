/*
 * Puts a QPushButton under the control and sends its clicked signal to Click, unless the control
 * is being destroyed. Click first copies the button's ModalResult to the parent form and then runs
 * the base Click. DialogKey takes Enter when AnswersEnter is true and Escape when the button is
 * the cancel button. DialogChar takes the caption's accelerator.
 */
#include "host/forms/button.h"

#include <QApplication>
#include <QPushButton>

#include "host/forms/describe.h"
#include "host/forms/form.h"
#include "host/forms/strings.h"

namespace forms {

TButton::TButton(TComponent* owner) : TWinControl(owner), button_(new QPushButton) {
  // The native button reports its clicks itself; the generic press-release rule would click twice.
  SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks));
  // Qt's auto-default would make a focused button the default; here only SetDefault decides that.
  button_->setAutoDefault(false);
  ReplacePeer(button_);
  SetParentColor(true);
  SetTabStop(true);
  SetBounds(0, 0, 75, 25);
  // The connection lives on slots_, so it ends when slots_ is destroyed.
  QObject::connect(button_, &QPushButton::clicked, &slots_, [this] {
    if (!Destroying()) win::host::Guarded([this] { Click(); });
  });
}

TButton::~TButton() = default;

void TButton::SetDefault(bool on) {
  if (on == default_) return;
  default_ = on;
  button_->setDefault(on);
}

void TButton::TextChanged() { button_->setText(QString::fromStdString(GetText())); }

void TButton::Click() {
  // The modal result is set before OnClick runs, so a handler can still change the form's
  // ModalResult.
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  TWinControl::Click();
}

bool TButton::AnswersEnter() const {
  QWidget* focus = QApplication::focusWidget();
  if (focus == Peer()) return true;
  // With no focused widget, the cast gives null and the default button answers Enter.
  return default_ && qobject_cast<QPushButton*>(focus) == nullptr;
}

bool TButton::DialogKey(WORD key) {
  bool mine = (key == win::VK_RETURN && AnswersEnter()) || (key == win::VK_ESCAPE && cancel_);
  // A button that cannot take focus leaves the key unhandled for others.
  if (!mine || !CanFocus()) return false;
  Click();
  return true;
}

bool TButton::DialogChar(WORD key) {
  if (!IsAccel(key, Caption()) || !CanFocus()) return false;
  Click();
  return true;
}

void TButton::DescribeState(host::StateWriter& out) const {
  out.Bool("default", default_);
  out.Bool("cancel", cancel_);
  out.Int("modalResult", modalResult_);
}

}  // namespace forms
