/*
 * Runs a list box on a QListWidget peer: items and the selection are pushed into the widget with
 * its signals blocked, so only the user's actions reach the control. A change of the current row,
 * a press on the row that was already current, or a double click each run the control's handler
 * inside Guarded, unless the control is being destroyed. The press filter records the row before
 * Qt moves it, so itemPressed can tell a repeated click from a new selection, which
 * currentRowChanged has already reported.
 */
#include "host/forms/listbox.h"

#include <QEvent>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include "host/forms/controltypes.h"
#include "host/forms/describe.h"
#include "host/forms/item_peers.h"

namespace forms {

// Notes the selected row when a mouse press begins, so that a press on the row that is selected
// already still counts as the user's selection.
class TCustomListBox::PressWatch : public QObject {
 public:
  explicit PressWatch(TCustomListBox* owner) : owner_(owner) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter sees the press before the list handles it, so currentRow is still the old row.
    if (event->type() == QEvent::MouseButtonPress) owner_->rowBeforePress_ = owner_->list_->currentRow();
    return QObject::eventFilter(watched, event);
  }

 private:
  TCustomListBox* owner_;
};

namespace {
// Every row is ItemHeight pixels high.
class RowHeight : public QStyledItemDelegate {
 public:
  // Holding a pointer lets a later SetItemHeight take effect without replacing the delegate.
  RowHeight(const int* height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), *height_);
  }

 private:
  const int* height_;
};
}  // namespace

TCustomListBox::TCustomListBox(TComponent* owner)
    : TCustomListControl(owner), list_(new QListWidget),
      slots_(std::make_unique<PressWatch>(this)) {
  // Click and DblClick are run from the list's signals connected below.
  SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setUniformItemSizes(true);
  list_->setItemDelegate(new RowHeight(&itemHeight_, list_));
  list_->viewport()->installEventFilter(slots_.get());
  ReplacePeer(list_);
  SetTabStop(true);
  SetBounds(0, 0, 121, 97);
  QObject::connect(list_, &QListWidget::currentRowChanged, slots_.get(), [this](int row) {
    if (!Destroying()) win::host::Guarded([&] { UserSelected(row); });
  });
  QObject::connect(list_, &QListWidget::itemPressed, slots_.get(), [this](QListWidgetItem* item) {
    int row = list_->row(item);
    // A press on another row is left to currentRowChanged, so Click runs only once per selection.
    if (Destroying() || row != rowBeforePress_) return;
    win::host::Guarded([&] { UserSelected(row); });
  });
  QObject::connect(list_, &QListWidget::itemDoubleClicked, slots_.get(), [this](QListWidgetItem*) {
    if (!Destroying()) win::host::Guarded([&] { DblClick(); });
  });
}

// The filter is removed and the connections' context destroyed before the widget goes, so no
// lambda capturing this can run afterwards.
TCustomListBox::~TCustomListBox() {
  list_->viewport()->removeEventFilter(slots_.get());
  slots_.reset();
}

void TCustomListBox::Clear() { Items()->Clear(); }

void TCustomListBox::SetItemHeight(int height) {
  // Zero, negative and unchanged heights are ignored; doItemsLayout makes the view ask the
  // delegate for row sizes again.
  if (height == itemHeight_ || height <= 0) return;
  itemHeight_ = height;
  list_->doItemsLayout();
}

void TCustomListBox::UserSelected(int row) {
  itemIndex_ = row;
  Click();
}

void TCustomListBox::SyncSelection() {
  // Blocking keeps selection changes made by code from running UserSelected and Click.
  QSignalBlocker block(list_);
  if (itemIndex_ < 0) {
    list_->setCurrentRow(-1);
    list_->clearSelection();
  } else {
    list_->setCurrentRow(itemIndex_);
  }
}

void TCustomListBox::ItemInserted(int index) {
  {
    QSignalBlocker block(list_);
    list_->insertItem(index, QString::fromStdString(Items()->Strings(index)));
  }
  // E.g. with item 3 selected, an insert at 1 moves the selection to 4.
  itemIndex_ = host::SelectionAfterInsert(itemIndex_, index);
  SyncSelection();
}

void TCustomListBox::ItemDeleted(int index) {
  {
    QSignalBlocker block(list_);
    delete list_->takeItem(index);
  }
  // E.g. with item 3 selected, deleting item 1 moves it to 2, while deleting item 3 leaves -1.
  itemIndex_ = host::SelectionAfterDelete(itemIndex_, index);
  SyncSelection();
}

void TCustomListBox::ItemReplaced(int index) {
  QSignalBlocker block(list_);
  list_->item(index)->setText(QString::fromStdString(Items()->Strings(index)));
}

void TCustomListBox::ReplacePeerItems(const QStringList& items) {
  QSignalBlocker block(list_);
  list_->clear();
  list_->addItems(items);
}

// Only an integer value for "itemIndex" is handled here; anything else goes to the base. An index
// out of range or a disabled list refuses, while a valid one selects the item and runs Click as
// the user's selection would.
bool TCustomListBox::AutomationSet(const std::string& property, const std::string& value) {
  auto index = host::ParseInt(value);
  if (property != "itemIndex" || !index) return TWinControl::AutomationSet(property, value);
  if (*index < 0 || *index >= Items()->Count() || !Enabled()) return false;
  SetItemIndex(*index);
  UserSelected(*index);
  return true;
}

}  // namespace forms
