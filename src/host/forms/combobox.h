#pragma once
// Combo boxes on a native Qt combo box: a drop-down list (csDropDownList) or an edit with a list
// (csDropDown). A user's selection (mouse or keys) runs OnClick and then OnChange, as does the
// user's typing in the edit; setting ItemIndex, Text or the items from code runs nothing.
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <memory>

#include "host/forms/listcontrol.h"

class QComboBox;

namespace forms {

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TCustomComboBox : public TCustomListControl {
 public:
  explicit TCustomComboBox(TComponent* owner);
  ~TCustomComboBox() override;
  const char* ClassName() const override { return "TCustomComboBox"; }

  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style);
  // An index outside the items selects nothing.
  // The edit's text, or the selected item's in a drop-down list.
  std::string Text() const;
  // In a drop-down list, selects the item of that text (without regard to case), if any.
  void SetText(const std::string& text);
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int count);
  void Clear();

  TNotifyEvent OnChange;

  void DescribeState(host::StateWriter& out) const override;
  // "itemIndex": the user selects that item; "text" (csDropDown): the user types it.
  bool AutomationSet(const std::string& property, const std::string& value) override;

 protected:
  virtual void Change();
  bool WantsChars() const override { return true; }  // typing selects by the first letters

 private:
  void ItemInserted(int index) override;
  void ItemDeleted(int index) override;
  void ItemReplaced(int index) override;
  void ReplacePeerItems(const QStringList& items) override;
  void SyncSelection() override;
  void UserSelected(int index);
  void ConnectEdit();

  QComboBox* box_;
  TComboBoxStyle style_ = csDropDown;
  int dropDownCount_ = 8;
  QPointer<QLineEdit> connectedEdit_;  // the edit whose typing is connected
  QObject slots_;  // context of the peer's signal connections; goes before the peer does
};

class TComboBox : public TCustomComboBox {
 public:
  using TCustomComboBox::TCustomComboBox;
  const char* ClassName() const override { return "TComboBox"; }
};

}  // namespace forms
