#pragma once
// Radio buttons on a native Qt radio button. Becoming checked (by code or by a user's click)
// unchecks the other radio buttons of the same parent without running their OnClick, then runs
// its own OnClick. Unchecking by code runs nothing; a click on a checked button changes nothing.
#include <QObject>

#include "host/forms/controltypes.h"
#include "host/forms/wincontrol.h"

class QRadioButton;

namespace forms {

class TRadioButton : public TWinControl {
 public:
  explicit TRadioButton(TComponent* owner);
  ~TRadioButton() override;
  const char* ClassName() const override { return "TRadioButton"; }

  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);

  void DescribeState(host::StateWriter& out) const override;
  // "checked" true: a user's click; a user cannot uncheck a radio button.
  bool AutomationSet(const std::string& property, const std::string& value) override;
  // Its accelerator focuses it, which checks it as a click would.
  bool DialogChar(WORD key) override;

 protected:
  void TextChanged() override;
  void UpdatePeerColors() override;

 private:
  void SyncPeer();
  void TurnSiblingsOff();
  QRadioButton* radio_;
  bool checked_ = false;
  TAlignment alignment_ = taRightJustify;
  QObject slots_;  // context of the peer's signal connections; goes before the peer does
};

}  // namespace forms
