/*
 * Holds the items of list-style controls in a TStrings subclass whose change hooks call back into
 * the control, and keeps the selected index inside the items. Single-item changes go to the
 * subclass's peer hooks; a whole reset rebuilds the peer's items and drops the selection.
 */
#include "host/forms/listcontrol.h"

#include "host/forms/describe.h"
#include "host/forms/item_peers.h"

namespace forms {

// The items, telling the control about each change.
class TCustomListControl::ItemList : public TStrings {
 public:
  explicit ItemList(TCustomListControl* owner) : owner_(owner) {}

 protected:
  void Inserted(int index) override { owner_->ItemInserted(index); }
  void Deleted(int index) override { owner_->ItemDeleted(index); }
  void Replaced(int index) override { owner_->ItemReplaced(index); }
  void Reset() override { owner_->ItemsReset(); }

 private:
  TCustomListControl* owner_;
};

TCustomListControl::TCustomListControl(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<ItemList>(this)) {}

TCustomListControl::~TCustomListControl() = default;

TStrings* TCustomListControl::Items() const { return items_.get(); }

void TCustomListControl::SetItems(const std::vector<std::string>& items) { items_->Assign(items); }

bool TCustomListControl::Sorted() const { return items_->Sorted(); }

void TCustomListControl::SetSorted(bool sorted) { items_->SetSorted(sorted); }

void TCustomListControl::SetItemIndex(int index) {
  // Anything outside 0..Count-1 becomes -1, e.g. 5 with three items; an unchanged index leaves the
  // peer alone.
  if (index < 0 || index >= items_->Count()) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  SyncSelection();
}

void TCustomListControl::ItemsReset() {
  ReplacePeerItems(host::ToQStrings(items_->ToVector()));
  // A reset leaves nothing selected, whatever was selected before.
  itemIndex_ = -1;
  SyncSelection();
}

void TCustomListControl::UpdatePeerColors() {
  TWinControl::UpdatePeerColors();
  // The field behind the items takes the control's colour after the base colours are applied.
  host::SetFieldColor(Peer(), Color());
}

void TCustomListControl::DescribeState(host::StateWriter& out) const {
  out.Int("itemIndex", itemIndex_);
  out.Texts("items", items_->ToVector());
}

}  // namespace forms
