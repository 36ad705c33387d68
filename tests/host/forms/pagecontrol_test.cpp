// Page controls: pages, the active page, the user's tab choice, and indexes outside the pages.
#include <QTabBar>

#include "forms_fixture.h"
#include "native_input.h"

namespace {

using namespace forms;

class PageControlTest : public zelto::test::FormsTest {
 protected:
  // Each test gets its own form, so pages and log start empty in every test.
  TForm* form = new TForm(nullptr);
  TPageControl* pages = new TPageControl(form);
  std::vector<std::string> log;
  // The sheet is owned by the form and joins the page control after any pages already there, so
  // pages are numbered in the order AddPage is called.
  TTabSheet* AddPage(const std::string& caption) {
    auto* sheet = new TTabSheet(form);
    sheet->SetCaption(caption);
    sheet->SetPageControl(pages);
    return sheet;
  }
  void SetUp() override {
    FormsTest::SetUp();
    pages->SetParent(form);
    // The handler reads the index while it runs, so an entry such as "change 2" shows the page
    // that has just become active.
    pages->OnChange = [this](TObject*) { log.push_back("change " + std::to_string(pages->ActivePageIndex())); };
  }
  // The tab bar is looked up among the Qt peer's children. The lookup expects the peer to hold one
  // QTabBar.
  QTabBar* Tabs() const { return pages->Peer()->findChild<QTabBar*>(); }
};

TEST_F(PageControlTest, FirstPageIsActiveAndOnlyTheActivePageIsVisible) {
  auto* a = AddPage("Eins");
  auto* b = AddPage("Zwei");
  EXPECT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->ActivePage(), a);
  pages->SetActivePageIndex(1);
  EXPECT_EQ(pages->ActivePage(), b);
  EXPECT_TRUE(b->Visible());
  EXPECT_FALSE(a->Visible());
  EXPECT_EQ(Tabs()->currentIndex(), 1);
  EXPECT_EQ(Tabs()->tabText(0), "Eins");
  EXPECT_TRUE(log.empty()) << "a change from code runs nothing";

  // Freeing b, the active page at index 1, leaves a as the only page and the active one. The tab
  // bar drops to one tab.
  b->Free();  // the active page leaves: the one beside it takes over
  EXPECT_EQ(pages->ActivePage(), a);
  EXPECT_EQ(Tabs()->count(), 1);
}

TEST_F(PageControlTest, IndexOutsideThePagesRaisesTheListIndexError) {
  AddPage("Eins");
  // With one page, 1 is just past the last index, -1 is below the first and 7 is far past the end.
  // Each one must throw.
  for (int index : {1, -1, 7}) {
    try {
      pages->SetActivePageIndex(index);
      ADD_FAILURE() << index;
    } catch (const win::Exception& e) {
      EXPECT_NE(dynamic_cast<const EListError*>(&e), nullptr);
      // The literal is split after the escape because 'b' is a hex digit and would otherwise join
      // the escape sequence. The message ends with the index that was asked for.
      EXPECT_EQ(e.Message(), "Listenindex \xC3\xBC" "berschreitet das Maximum (" + std::to_string(index) + ")");
    }
  }
  // None of the failed calls moves the active page off index 0.
  EXPECT_EQ(pages->ActivePageIndex(), 0);
}

TEST_F(PageControlTest, UserTabChoiceAsksOnChangingThenRunsOnChange) {
  AddPage("Eins");
  AddPage("Zwei");
  AddPage("Drei");
  // allow starts false, so the first click is refused and the second is accepted.
  bool allow = false;
  pages->OnChanging = [&](TObject*, bool& allowChange) {
    log.push_back("changing");
    allowChange = allow;
  };
  form->Show();
  // The click lands at the centre of the second tab's rectangle, as a user's click would.
  zelto::test::ClickAt(Tabs(), Tabs()->tabRect(1).center());
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  EXPECT_EQ(Tabs()->currentIndex(), 0) << "a refused change leaves the tab";
  allow = true;
  zelto::test::ClickAt(Tabs(), Tabs()->tabRect(2).center());
  EXPECT_EQ(pages->ActivePageIndex(), 2);
  // The refused click logs only "changing". The accepted one logs "changing" and then "change 2",
  // so OnChanging runs before the switch and OnChange runs only when the switch happens.
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "changing", "change 2"}));
}

TEST_F(PageControlTest, PagesFillTheAreaBelowTheTabs) {
  auto* a = AddPage("Eins");
  pages->SetBounds(0, 0, 300, 200);
  // The sheet sits below the tab row, so its top is more than 10 pixels down.
  EXPECT_GT(a->Top(), 10);
  EXPECT_LT(a->Left(), 10);
  // The left and right margins are equal. For example, a left of 4 gives a width of 292.
  EXPECT_EQ(a->Left() * 2 + a->Width(), 300);
}

}  // namespace
