#pragma once
// List boxes on a native Qt list. Items is the list of texts; with Sorted they stay in order
// without regard to case. ItemIndex is the selected item (-1: none). OnClick runs only when the
// user selects an item (mouse or keys, also a click on the selected one), OnDblClick only for
// the user's double click; setting ItemIndex or the items from code runs nothing.
#include <QObject>
#include <memory>

#include "host/forms/listcontrol.h"

class QListWidget;

namespace forms {

class TCustomListBox : public TCustomListControl {
 public:
  explicit TCustomListBox(TComponent* owner);
  ~TCustomListBox() override;
  const char* ClassName() const override { return "TCustomListBox"; }

  // An index outside the items selects nothing.
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height);
  void Clear();

  // "itemIndex": the user selects that item.
  bool AutomationSet(const std::string& property, const std::string& value) override;

 protected:
  bool WantsChars() const override { return true; }  // typing selects by the first letters

 private:
  class PressWatch;
  void ItemInserted(int index) override;
  void ItemDeleted(int index) override;
  void ItemReplaced(int index) override;
  void ReplacePeerItems(const QStringList& items) override;
  void SyncSelection() override;
  void UserSelected(int row);

  QListWidget* list_;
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
