#pragma once
// Check boxes on a native Qt check box. Setting Checked or State to a different value runs
// OnClick; setting the value it already has runs nothing. A user's click (mouse or space bar)
// toggles the box (unchecked, grayed when AllowGrayed, checked, unchecked) and runs OnClick.
#include <QObject>

#include "host/forms/controltypes.h"
#include "host/forms/wincontrol.h"

class QCheckBox;

namespace forms {

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCustomCheckBox : public TWinControl {
 public:
  explicit TCustomCheckBox(TComponent* owner);
  ~TCustomCheckBox() override;
  const char* ClassName() const override { return "TCustomCheckBox"; }

  bool Checked() const { return state_ == cbChecked; }
  void SetChecked(bool checked) { SetState(checked ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState state);
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool allow) { allowGrayed_ = allow; }
  // Where the text stands: taRightJustify (the default) puts it right of the box.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);

  void DescribeState(host::StateWriter& out) const override;
  // "checked": a user's click when the value differs.
  bool AutomationSet(const std::string& property, const std::string& value) override;
  // Its accelerator focuses it and clicks it.
  bool DialogChar(WORD key) override;

 protected:
  // What a user's click does: the next state, then OnClick.
  virtual void Toggle();
  void TextChanged() override;
  void UpdatePeerColors() override;

 private:
  void SyncPeer();
  QCheckBox* box_;
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  TAlignment alignment_ = taRightJustify;
  QObject slots_;  // context of the peer's signal connections; goes before the peer does
};

class TCheckBox : public TCustomCheckBox {
 public:
  using TCustomCheckBox::TCustomCheckBox;
  const char* ClassName() const override { return "TCheckBox"; }
};

}  // namespace forms
