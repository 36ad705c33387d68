#pragma once
// List boxes on a native Qt list. Items is the list of texts; with Sorted they stay in order
// without regard to case. ItemIndex is the selected item (-1: none). OnClick runs only when the
// user selects an item (mouse or keys, also a click on the selected one), OnDblClick only for
// the user's double click; setting ItemIndex or the items from code runs nothing.
#include <QObject>
#include <memory>

#include "host/forms/strings.h"
#include "host/forms/wincontrol.h"

class QListWidget;

namespace forms {

class TCustomListBox : public TWinControl {
 public:
  explicit TCustomListBox(TComponent* owner);
  ~TCustomListBox() override;
  const char* ClassName() const override { return "TCustomListBox"; }

  TStrings* Items() const;
  void SetItems(const std::vector<std::string>& items);
  bool Sorted() const;
  void SetSorted(bool sorted);
  // An index outside the items selects nothing.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height);
  void Clear();

  void DescribeState(host::StateWriter& out) const override;
  // "itemIndex": the user selects that item.
  bool AutomationSet(const std::string& property, const std::string& value) override;

 protected:
  void UpdatePeerLook() override;
  bool WantsChars() const override { return true; }  // typing selects by the first letters

 private:
  class ItemList;
  friend class ItemList;
  class PressWatch;
  void ItemInserted(int index);
  void ItemDeleted(int index);
  void ItemReplaced(int index);
  void ItemsReset();
  void SyncSelection();
  void UserSelected(int row);

  QListWidget* list_;
  std::unique_ptr<ItemList> items_;
  int itemIndex_ = -1;
  int itemHeight_ = 13;
  int rowBeforePress_ = -1;
  std::unique_ptr<QObject> slots_;  // context of the peer's connections; goes before the peer
};

class TListBox : public TCustomListBox {
 public:
  using TCustomListBox::TCustomListBox;
  const char* ClassName() const override { return "TListBox"; }
};

}  // namespace forms
