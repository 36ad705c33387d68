#pragma once
// What the list box and the combo box share: their items (a TStrings that tells the control of
// every change), the selected index (-1: none) kept in step as items come and go, the field in
// the control's colour, and the state they describe. Each control puts a change into its own
// peer (ItemInserted ... SyncSelection); setting the items or ItemIndex from code runs nothing.
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "host/forms/strings.h"
#include "host/forms/wincontrol.h"

namespace forms {

class TCustomListControl : public TWinControl {
 public:
  ~TCustomListControl() override;

  TStrings* Items() const;
  void SetItems(const std::vector<std::string>& items);
  bool Sorted() const;
  void SetSorted(bool sorted);
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);

  void DescribeState(host::StateWriter& out) const override;

 protected:
  explicit TCustomListControl(TComponent* owner);
  void UpdatePeerColors() override;

  // The peer's side of a change of the items; each keeps itemIndex_ in step.
  virtual void ItemInserted(int index) = 0;
  virtual void ItemDeleted(int index) = 0;
  virtual void ItemReplaced(int index) = 0;
  // Every item anew in the peer, without the peer's signals (assigned, cleared or sorted items).
  virtual void ReplacePeerItems(const QStringList& items) = 0;
  // Shows itemIndex_ in the peer, without the peer's signals.
  virtual void SyncSelection() = 0;

  int itemIndex_ = -1;

 private:
  class ItemList;
  friend class ItemList;
  void ItemsReset();

  std::unique_ptr<ItemList> items_;
};

}  // namespace forms
