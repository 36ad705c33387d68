#pragma once
// Push buttons on a native Qt button. A click (mouse, space bar, or Click() from code) sets the
// form's ModalResult to the button's own first, as the original platform does, and then runs
// OnClick; a non-zero ModalResult ends a modal form with it. The default button answers Enter
// unless another button has the focus; the cancel button answers Escape.
#include <QObject>

#include "host/forms/wincontrol.h"

class QPushButton;

namespace forms {

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);
  ~TButton() override;
  const char* ClassName() const override { return "TButton"; }

  bool Default() const { return default_; }
  void SetDefault(bool on);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool on) { cancel_ = on; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }

  void Click() override;
  bool DialogKey(WORD key) override;
  // Its accelerator clicks it.
  bool DialogChar(WORD key) override;
  void DescribeState(host::StateWriter& out) const override;

 protected:
  void TextChanged() override;

 private:
  // True when Enter belongs to this button: it has the focus, or it is the default button and no
  // other button has the focus.
  bool AnswersEnter() const;
  QPushButton* button_;
  bool default_ = false;
  bool cancel_ = false;
  TModalResult modalResult_ = mrNone;
  QObject slots_;  // context of the peer's signal connections; goes before the peer does
};

}  // namespace forms
