#include "host/forms/combobox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "host/forms/controltypes.h"
#include "host/forms/describe.h"
#include "host/forms/item_peers.h"

namespace forms {

class TCustomComboBox::ItemList : public TStrings {
 public:
  explicit ItemList(TCustomComboBox* owner) : owner_(owner) {}

 protected:
  void Inserted(int index) override { owner_->ItemInserted(index); }
  void Deleted(int index) override { owner_->ItemDeleted(index); }
  void Replaced(int index) override { owner_->ItemReplaced(index); }
  void Reset() override { owner_->ItemsReset(); }

 private:
  TCustomComboBox* owner_;
};

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWinControl(owner), box_(new QComboBox), items_(std::make_unique<ItemList>(this)) {
  SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks));
  box_->setEditable(true);
  box_->setInsertPolicy(QComboBox::NoInsert);
  box_->setMaxVisibleItems(dropDownCount_);
  ReplacePeer(box_);
  SetTabStop(true);
  SetBounds(0, 0, 145, 21);
  // `activated` comes only from the user (a choice in the list, or arrow keys on the closed box).
  QObject::connect(box_, &QComboBox::activated, &slots_, [this](int index) {
    if (!Destroying()) win::host::Guarded([&] { UserSelected(index); });
  });
  ConnectEdit();
}

TCustomComboBox::~TCustomComboBox() = default;

void TCustomComboBox::ConnectEdit() {
  QLineEdit* edit = box_->lineEdit();
  if (edit != nullptr && edit != connectedEdit_) {
    connectedEdit_ = edit;
    QObject::connect(edit, &QLineEdit::textEdited, &slots_, [this](const QString&) {
      if (Destroying()) return;
      win::host::Guarded([&] {
        itemIndex_ = -1;
        Change();
      });
    });
  }
}

void TCustomComboBox::SetStyle(TComboBoxStyle style) {
  if (style == style_) return;
  style_ = style;
  {
    QSignalBlocker block(box_);
    box_->setEditable(style != csDropDownList);
    if (box_->isEditable()) box_->setInsertPolicy(QComboBox::NoInsert);
  }
  ConnectEdit();
  SyncSelection();
  UpdatePeerLook();
}

TStrings* TCustomComboBox::Items() const { return items_.get(); }

void TCustomComboBox::SetItems(const std::vector<std::string>& items) { items_->Assign(items); }

bool TCustomComboBox::Sorted() const { return items_->Sorted(); }

void TCustomComboBox::SetSorted(bool sorted) { items_->SetSorted(sorted); }

void TCustomComboBox::Clear() {
  items_->Clear();
  SetText("");
}

void TCustomComboBox::SetItemIndex(int index) {
  if (index < 0 || index >= items_->Count()) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  SyncSelection();
}

std::string TCustomComboBox::Text() const {
  if (box_->isEditable()) return box_->currentText().toStdString();
  return itemIndex_ >= 0 ? items_->Strings(itemIndex_) : std::string();
}

void TCustomComboBox::SetText(const std::string& text) {
  if (style_ == csDropDownList) {
    SetItemIndex(items_->IndexOf(text));
    return;
  }
  QSignalBlocker block(box_);
  itemIndex_ = items_->IndexOf(text);
  box_->setCurrentIndex(itemIndex_);
  box_->setEditText(QString::fromStdString(text));
}

void TCustomComboBox::SetDropDownCount(int count) {
  if (count == dropDownCount_ || count < 1) return;
  dropDownCount_ = count;
  box_->setMaxVisibleItems(count);
}

void TCustomComboBox::Change() {
  if (OnChange && !Destroying()) OnChange(this);
}

void TCustomComboBox::UserSelected(int index) {
  itemIndex_ = index;
  Click();
  Change();
}

void TCustomComboBox::SyncSelection() {
  QSignalBlocker block(box_);
  box_->setCurrentIndex(itemIndex_);
  if (itemIndex_ < 0 && box_->isEditable()) box_->setEditText(QString());
}

void TCustomComboBox::ItemInserted(int index) {
  {
    QSignalBlocker block(box_);
    QString edit = box_->currentText();
    box_->insertItem(index, QString::fromStdString(items_->Strings(index)));
    if (box_->isEditable() && itemIndex_ < 0) box_->setEditText(edit);
  }
  itemIndex_ = host::SelectionAfterInsert(itemIndex_, index);
  if (itemIndex_ >= 0) SyncSelection();
}

void TCustomComboBox::ItemDeleted(int index) {
  {
    QSignalBlocker block(box_);
    box_->removeItem(index);
  }
  itemIndex_ = host::SelectionAfterDelete(itemIndex_, index);
  SyncSelection();
}

void TCustomComboBox::ItemReplaced(int index) {
  QSignalBlocker block(box_);
  box_->setItemText(index, QString::fromStdString(items_->Strings(index)));
}

void TCustomComboBox::ItemsReset() {
  {
    QSignalBlocker block(box_);
    box_->clear();
    box_->addItems(host::ToQStrings(items_->ToVector()));
  }
  itemIndex_ = -1;
  SyncSelection();
}

void TCustomComboBox::UpdatePeerLook() {
  TWinControl::UpdatePeerLook();
  host::SetFieldColor(Peer(), Color());
}

void TCustomComboBox::DescribeState(host::StateWriter& out) const {
  out.Int("itemIndex", itemIndex_);
  out.Texts("items", items_->ToVector());
  out.Text("text", Text());
}

bool TCustomComboBox::AutomationSet(const std::string& property, const std::string& value) {
  if (!Enabled()) return false;
  if (property == "itemIndex") {
    auto index = host::ParseInt(value);
    if (!index || *index < 0 || *index >= items_->Count()) return false;
    SetItemIndex(*index);
    UserSelected(*index);
    return true;
  }
  if (property == "text" && style_ != csDropDownList) {
    SetText(value);
    Change();
    return true;
  }
  return TWinControl::AutomationSet(property, value);
}

}  // namespace forms
