#pragma once
// Single-line edits on a native Qt line edit. Setting Text to a different value runs OnChange, as
// a user's typing does; key events carry virtual key codes (Delete 46, Down 40).
#include <QObject>

#include "host/forms/wincontrol.h"

class QLineEdit;

namespace forms {

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* owner);
  ~TCustomEdit() override;
  const char* ClassName() const override { return "TCustomEdit"; }

  const std::string& Text() const { return GetText(); }
  void SetText(const std::string& text) { TControl::SetText(text); }
  // Limits what the user can type (0: no limit); text set by code is taken whole.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int length);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  // Set by the user's typing, cleared by code.
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }
  void SelectAll();
  void Clear() { SetText(""); }

  TNotifyEvent OnChange;

  void DescribeState(host::StateWriter& out) const override;
  // "text": the user replaces the whole text.
  bool AutomationSet(const std::string& property, const std::string& value) override;

 protected:
  virtual void Change();
  void TextChanged() override;
  void UpdatePeerColors() override;
  bool WantsChars() const override { return true; }

 private:
  QLineEdit* edit_;
  int maxLength_ = 0;
  bool readOnly_ = false;
  bool modified_ = false;
  QObject slots_;  // context of the peer's signal connections; goes before the peer does
};

class TEdit : public TCustomEdit {
 public:
  using TCustomEdit::TCustomEdit;
  const char* ClassName() const override { return "TEdit"; }
};

}  // namespace forms
