// List boxes and combo boxes: sorted items, selection from code and by the user, and which of
// them run the events.
#include <QComboBox>
#include <QListWidget>

#include "forms_fixture.h"
#include "native_input.h"

namespace {

using namespace forms;
using zelto::test::ClickAt;
using zelto::test::DoubleClickAt;
using zelto::test::PressKey;

// Each list or combo box made here is owned by `form` and gets handlers that append to `log`, so a
// test checks which events ran, and in what order, by comparing `log` with an expected vector.
class ListBoxTest : public zelto::test::FormsTest {
 protected:
  TForm* form = new TForm(nullptr);
  std::vector<std::string> log;
  TListBox* MakeList() {
    auto* l = new TListBox(form);
    l->SetParent(form);
    l->SetBounds(0, 0, 150, 200);
    // The handler records ItemIndex as it stands when OnClick runs. So "click 1" means row 1 was
    // already selected by then.
    l->OnClick = [this](TObject* s) { log.push_back("click " + std::to_string(static_cast<TListBox*>(s)->ItemIndex())); };
    l->OnDblClick = [this](TObject*) { log.push_back("dblclick"); };
    return l;
  }
  TComboBox* MakeCombo() {
    auto* c = new TComboBox(form);
    c->SetParent(form);
    c->SetStyle(csDropDownList);
    c->SetItems({"8 bit", "16 bit"});
    c->OnChange = [this](TObject* s) { log.push_back("change " + std::to_string(static_cast<TComboBox*>(s)->ItemIndex())); };
    c->OnClick = [this](TObject*) { log.push_back("click"); };
    return c;
  }
  // Gives the centre of a row's rectangle in viewport coordinates. Clicks are sent to the
  // viewport, and row heights are measured as the difference of two centres.
  static QPoint RowCentre(TListBox* l, int row) {
    auto* w = static_cast<QListWidget*>(l->Peer());
    return w->visualItemRect(w->item(row)).center();
  }
};

TEST_F(ListBoxTest, SortedKeepsItemsInOrderWithoutRegardToCase) {
  auto* l = MakeList();
  l->SetSorted(true);
  // Sorting ignores case, and items that differ only in case keep the order they were added:
  // "Alpha" before "alpha", "beta" before "Beta". IndexOf also ignores case and finds "beta" at 2.
  for (const char* s : {"beta", "Alpha", "gamma", "alpha", "Beta"}) l->Items()->Add(s);
  EXPECT_EQ(l->Items()->ToVector(), (std::vector<std::string>{"Alpha", "alpha", "beta", "Beta", "gamma"}));
  EXPECT_EQ(l->Items()->IndexOf("BETA"), 2);

  auto* unsorted = MakeList();
  unsorted->SetItems({"b", "C", "a"});
  // Turning Sorted on after the items exist sorts them at once, in the list and in the peer
  // widget.
  unsorted->SetSorted(true);
  EXPECT_EQ(unsorted->Items()->ToVector(), (std::vector<std::string>{"a", "b", "C"}));
  auto* w = static_cast<QListWidget*>(unsorted->Peer());
  EXPECT_EQ(w->item(2)->text(), "C");
}

TEST_F(ListBoxTest, ItemIndexFromCodeRunsNothingAndFollowsDeletes) {
  auto* l = MakeList();
  l->SetItems({"a", "b", "c", "d"});
  l->SetItemIndex(2);
  EXPECT_EQ(static_cast<QListWidget*>(l->Peer())->currentRow(), 2);
  // Trace: "c" is selected at 2. Deleting row 0 moves it to 1, inserting at 0 moves it back to 2,
  // and deleting row 2 removes it, giving -1.
  l->Items()->Delete(0);
  EXPECT_EQ(l->ItemIndex(), 1) << "the selected item moved up";
  l->Items()->Insert(0, "z");
  EXPECT_EQ(l->ItemIndex(), 2);
  l->Items()->Delete(2);
  EXPECT_EQ(l->ItemIndex(), -1) << "the selected item went away";
  // An index past the last row selects nothing.
  l->SetItemIndex(7);
  EXPECT_EQ(l->ItemIndex(), -1);
  EXPECT_TRUE(log.empty());
  EXPECT_THROW(l->Items()->Strings(9), EStringListError);
}

TEST_F(ListBoxTest, UserSelectionRunsOnClickAndDoubleClickOnDblClick) {
  auto* l = MakeList();
  l->SetItems({"a", "b", "c"});
  form->Show();
  QWidget* viewport = static_cast<QListWidget*>(l->Peer())->viewport();
  ClickAt(viewport, RowCentre(l, 1));
  ClickAt(viewport, RowCentre(l, 1));  // the selected item again
  PressKey(l->Peer(), Qt::Key_Down);
  DoubleClickAt(viewport, RowCentre(l, 0));
  // Only the first four entries and the last are pinned. The double click's own press may add
  // entries in between.
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
            (std::vector<std::string>{"click 1", "click 1", "click 2", "click 0"}));
  EXPECT_EQ(log.back(), "dblclick");
  EXPECT_EQ(l->ItemIndex(), 0);
}

TEST_F(ListBoxTest, ItemHeightSetsTheRowHeight) {
  auto* l = MakeList();
  l->SetItems({"a", "b"});
  l->SetItemHeight(13);
  form->Show();
  // With an item height of 13, neighbouring row centres lie exactly 13 pixels apart.
  EXPECT_EQ(RowCentre(l, 1).y() - RowCentre(l, 0).y(), 13);
}

TEST_F(ListBoxTest, ComboBoxRunsOnChangeOnlyForAUsersSelection) {
  auto* c = MakeCombo();
  c->SetItemIndex(1);
  c->Items()->Add("32 bit");
  // SetText finds the item without regard to case, so "8 BIT" selects row 0. None of the calls
  // from code touches the log.
  c->SetText("8 BIT");
  EXPECT_EQ(c->ItemIndex(), 0);
  EXPECT_TRUE(log.empty());

  // The Down key moves the selection from 0 to 1, as a user would. OnClick runs before OnChange.
  PressKey(c->Peer(), Qt::Key_Down);
  EXPECT_EQ(log, (std::vector<std::string>{"click", "change 1"}));
  EXPECT_EQ(c->Text(), "16 bit");
  log.clear();
  // AutomationSet counts as a user's selection and runs both events. Index 3 is out of range for
  // three items, so it fails and leaves the peer at 2.
  EXPECT_TRUE(c->AutomationSet("itemIndex", "2"));
  EXPECT_EQ(log, (std::vector<std::string>{"click", "change 2"}));
  EXPECT_FALSE(c->AutomationSet("itemIndex", "3"));
  EXPECT_EQ(static_cast<QComboBox*>(c->Peer())->currentIndex(), 2);
}

TEST_F(ListBoxTest, ComboBoxDeletingTheSelectedItemSelectsNothing) {
  auto* c = MakeCombo();
  c->SetItemIndex(0);
  // Deleting the selected item clears the index, the peer's index and the text, and runs no event.
  c->Items()->Delete(0);
  EXPECT_EQ(c->ItemIndex(), -1);
  EXPECT_EQ(static_cast<QComboBox*>(c->Peer())->currentIndex(), -1);
  EXPECT_EQ(c->Text(), "");
  EXPECT_TRUE(log.empty());
}

}  // namespace
