/*
 * Keeps its own itemIndex_ next to a QComboBox. Each change made from code is wrapped in
 * QSignalBlocker, so only the user's activated and textEdited signals reach UserSelected and
 * Change. The Item hooks copy Items() into the peer and move itemIndex_ along with it. The style
 * switches the peer between editable and drop-down list, and it reconnects the line edit after
 * each switch.
 */
#include "host/forms/combobox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "host/forms/controltypes.h"
#include "host/forms/describe.h"
#include "host/forms/item_peers.h"

namespace forms {

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TCustomListControl(owner), box_(new QComboBox) {
  SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks));
  box_->setEditable(true);
  // NoInsert stops Enter in the edit from adding the typed text as an item; the items come only
  // from Items().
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
  // The line edit exists only while the box is editable, and a style switch can bring a new one;
  // connecting once per distinct edit stops Change from running twice.
  if (edit != nullptr && edit != connectedEdit_) {
    connectedEdit_ = edit;
    QObject::connect(edit, &QLineEdit::textEdited, &slots_, [this](const QString&) {
      if (Destroying()) return;
      win::host::Guarded([&] {
        // Typing breaks the link to an item, so the index is already -1 when OnChange runs.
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
    // Switching the peer's editability must not look like a user's change.
    QSignalBlocker block(box_);
    box_->setEditable(style != csDropDownList);
    if (box_->isEditable()) box_->setInsertPolicy(QComboBox::NoInsert);
  }
  ConnectEdit();
  SyncSelection();
  UpdatePeerLook();
}

void TCustomComboBox::Clear() {
  Items()->Clear();
  SetText("");
}

std::string TCustomComboBox::Text() const {
  // An editable box gives whatever is in the edit; a list gives the selected item's string, or
  // empty when the index is -1.
  if (box_->isEditable()) return box_->currentText().toStdString();
  return itemIndex_ >= 0 ? Items()->Strings(itemIndex_) : std::string();
}

void TCustomComboBox::SetText(const std::string& text) {
  // A drop-down list can only show an item, so the text goes through the item index.
  if (style_ == csDropDownList) {
    SetItemIndex(Items()->IndexOf(text));
    return;
  }
  QSignalBlocker block(box_);
  // Items {"a","b"} and SetText("b") select index 1 and show "b"; an unknown text is still shown
  // in the edit.
  itemIndex_ = Items()->IndexOf(text);
  box_->setCurrentIndex(itemIndex_);
  box_->setEditText(QString::fromStdString(text));
}

void TCustomComboBox::SetDropDownCount(int count) {
  // Counts below 1 are ignored.
  if (count == dropDownCount_ || count < 1) return;
  dropDownCount_ = count;
  box_->setMaxVisibleItems(count);
}

void TCustomComboBox::Change() {
  if (OnChange && !Destroying()) OnChange(this);
}

void TCustomComboBox::UserSelected(int index) {
  // The index is stored before Click and Change, so both handlers read the new selection.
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
    // Inserting can move Qt's current text; while nothing is selected, the typed text is put back.
    QString edit = box_->currentText();
    box_->insertItem(index, QString::fromStdString(Items()->Strings(index)));
    if (box_->isEditable() && itemIndex_ < 0) box_->setEditText(edit);
  }
  itemIndex_ = host::SelectionAfterInsert(itemIndex_, index);
  // This syncs only when something is selected, because SyncSelection with -1 would clear the
  // typed text.
  if (itemIndex_ >= 0) SyncSelection();
}

void TCustomComboBox::ItemDeleted(int index) {
  {
    QSignalBlocker block(box_);
    box_->removeItem(index);
  }
  itemIndex_ = host::SelectionAfterDelete(itemIndex_, index);
  // This always syncs, so losing the selection also clears the edit.
  SyncSelection();
}

void TCustomComboBox::ItemReplaced(int index) {
  QSignalBlocker block(box_);
  box_->setItemText(index, QString::fromStdString(Items()->Strings(index)));
}

void TCustomComboBox::ReplacePeerItems(const QStringList& items) {
  QSignalBlocker block(box_);
  box_->clear();
  box_->addItems(items);
}

void TCustomComboBox::DescribeState(host::StateWriter& out) const {
  TCustomListControl::DescribeState(out);
  out.Text("text", Text());
}

bool TCustomComboBox::AutomationSet(const std::string& property, const std::string& value) {
  if (!Enabled()) return false;
  if (property == "itemIndex") {
    auto index = host::ParseInt(value);
    // Values that do not parse or fall out of range are refused, as is any value while the control
    // is disabled.
    if (!index || *index < 0 || *index >= Items()->Count()) return false;
    SetItemIndex(*index);
    // It acts as a user's choice, so Click and Change both run.
    UserSelected(*index);
    return true;
  }
  // Text is set only in editable styles, followed by Change as typing would do; the list style
  // falls through to the base class.
  if (property == "text" && style_ != csDropDownList) {
    SetText(value);
    Change();
    return true;
  }
  return TWinControl::AutomationSet(property, value);
}

}  // namespace forms
