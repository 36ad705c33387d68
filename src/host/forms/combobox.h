#pragma once
// Combo boxes on a native Qt combo box: a drop-down list (csDropDownList) or an edit with a list
// (csDropDown). A user's selection (mouse or keys) runs OnClick and then OnChange, as does the
// user's typing in the edit; setting ItemIndex, Text or the items from code runs nothing.
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <memory>

#include "host/forms/strings.h"
#include "host/forms/wincontrol.h"

class QComboBox;

namespace forms {

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TCustomComboBox : public TWinControl {
 public:
  explicit TCustomComboBox(TComponent* owner);
  ~TCustomComboBox() override;
  const char* ClassName() const override { return "TCustomComboBox"; }

  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style);
  TStrings* Items() const;
  void SetItems(const std::vector<std::string>& items);
  bool Sorted() const;
  void SetSorted(bool sorted);
  // An index outside the items selects nothing.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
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
  void UpdatePeerLook() override;
  bool WantsChars() const override { return true; }  // typing selects by the first letters

 private:
  class ItemList;
  friend class ItemList;
  void ItemInserted(int index);
  void ItemDeleted(int index);
  void ItemReplaced(int index);
  void ItemsReset();
  void SyncSelection();
  void UserSelected(int index);
  void ConnectEdit();

  QComboBox* box_;
  std::unique_ptr<ItemList> items_;
  TComboBoxStyle style_ = csDropDown;
  int itemIndex_ = -1;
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
