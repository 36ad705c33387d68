/*
 * Implements tab sheets and the page control that holds them. A QTabBar across the top mirrors the
 * ordered pages_ list, and only the active sheet is visible below it. Sheets join and leave as
 * ordinary child controls, and ControlsChanged rebuilds pages_ from the children, picks a
 * replacement active page and resyncs the tabs. A tab click arrives through currentChanged, must
 * pass OnChanging through CanChange, and then switches with SetActivePage and fires OnChange.
 * SetActivePage and SetActivePageIndex switch without either event, and SyncTabs blocks the bar's
 * signals so that rebuilding tabs never looks like a user's choice.
 */
#include "host/forms/pagecontrol.h"

#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>

#include "host/forms/controltypes.h"
#include "host/forms/describe.h"

namespace forms {

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
  SetControlStyle(ControlStyle() | csAcceptsControls);
  SetParentColor(true);
  SetAlign(alClient);
  // SetActivePage shows the sheet when it becomes active, and ControlsChanged hides every sheet
  // that is not active.
  SetVisible(false);  // the page control shows its active page only
}

TTabSheet::~TTabSheet() {
  // Leaves its page control while it is still a tab sheet.
  SetParent(nullptr);
}

// Null when the parent is missing or is not a page control, so a sheet put in another container
// reports index -1 and ignores SetPageIndex.
TPageControl* TTabSheet::PageControl() const { return dynamic_cast<TPageControl*>(Parent()); }

void TTabSheet::SetPageControl(TPageControl* pageControl) { SetParent(pageControl); }

int TTabSheet::PageIndex() const {
  TPageControl* pc = PageControl();
  if (pc == nullptr) return -1;
  // A linear search of the page control's list through friend access. A sheet that is already a
  // child but not yet collected by ControlsChanged also reports -1.
  auto it = std::find(pc->pages_.begin(), pc->pages_.end(), this);
  return it == pc->pages_.end() ? -1 : static_cast<int>(it - pc->pages_.begin());
}

void TTabSheet::SetPageIndex(int index) {
  // MovePage clamps the index, so an out-of-range value moves the page to an end instead of
  // throwing.
  if (TPageControl* pc = PageControl()) pc->MovePage(this, index);
}

void TTabSheet::TextChanged() {
  // A caption reaches its tab only through SyncTabs, which rewrites the text of every tab.
  if (TPageControl* pc = PageControl()) pc->SyncTabs();
}

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner), tabs_(new QTabBar(Peer())) {
  SetParentColor(true);
  SetTabStop(true);
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  tabs_->setFocusPolicy(Qt::NoFocus);
  // PlaceTabBar runs before any page exists, so the bar starts hidden.
  SetBounds(0, 0, 289, 193);
  PlaceTabBar();
  // slots_ is the connection context and is destroyed before tabs_, so the lambda cannot run once
  // destruction of the members has begun. Destroying() covers the earlier part of teardown.
  QObject::connect(tabs_, &QTabBar::currentChanged, &slots_, [this](int index) {
    if (!Destroying()) win::host::Guarded([&] { UserChoseTab(index); });
  });
}

TPageControl::~TPageControl() {
  // The sheets go with the control; they find no page control to leave any more.
  pages_.clear();
  activePage_ = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const {
  // The range is 0..PageCount()-1, so SetActivePageIndex(-1) throws rather than clearing the
  // active page.
  if (index < 0 || index >= PageCount()) throw EListError(ListIndexErrorText(index));
  return pages_[static_cast<size_t>(index)];
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // A sheet not in pages_ is ignored, but null is accepted and leaves no page shown.
  if (page != nullptr && std::find(pages_.begin(), pages_.end(), page) == pages_.end()) return;
  if (page == activePage_) return;
  TTabSheet* old = activePage_;
  activePage_ = page;
  if (page != nullptr) {
    // The new page is shown before the old one is hidden, so there is no moment when neither is
    // visible.
    page->BringToFront();
    page->SetVisible(true);
  }
  if (old != nullptr) old->SetVisible(false);
  // Moves the tab selection with signals blocked, so UserChoseTab is not re-entered.
  SyncTabs();
}

int TPageControl::ActivePageIndex() const { return activePage_ == nullptr ? -1 : activePage_->PageIndex(); }

void TPageControl::SetActivePageIndex(int index) { SetActivePage(Pages(index)); }

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward) const {
  if (pages_.empty()) return nullptr;
  auto it = std::find(pages_.begin(), pages_.end(), current);
  if (it == pages_.end()) return goForward ? pages_.front() : pages_.back();
  int n = PageCount();
  int i = static_cast<int>(it - pages_.begin());
  // Adding n-1 instead of subtracting 1 keeps the operand non-negative for %. With 4 pages,
  // backward from index 0 gives (0+3)%4 = 3, and forward from index 3 gives 4%4 = 0.
  return pages_[static_cast<size_t>((i + (goForward ? 1 : n - 1)) % n)];
}

void TPageControl::SelectNextPage(bool goForward) {
  TTabSheet* next = FindNextPage(activePage_, goForward);
  // With a single page, next equals the active page, so neither OnChanging nor OnChange runs.
  if (next != nullptr && next != activePage_ && CanChange()) {
    SetActivePage(next);
    Change();
  }
}

bool TPageControl::CanChange() {
  bool allow = true;
  // The handler may clear allow to refuse the switch. It is skipped during destruction, which then
  // always allows the change.
  if (OnChanging && !Destroying()) OnChanging(this, allow);
  return allow;
}

void TPageControl::Change() {
  if (OnChange && !Destroying()) OnChange(this);
}

void TPageControl::UserChoseTab(int index) {
  // Out-of-range indexes (currentChanged reports -1 when the bar empties) and the tab of the
  // active page are ignored.
  if (index < 0 || index >= PageCount() || pages_[static_cast<size_t>(index)] == activePage_) return;
  if (!CanChange()) {
    SyncTabs();  // refused: the tab of the active page stays chosen
    return;
  }
  SetActivePage(pages_[static_cast<size_t>(index)]);
  Change();
}

void TPageControl::ControlsChanged() {
  // Pages that left are dropped (without looking at them: they may be half destroyed); tab sheets
  // that joined are appended.
  std::vector<TTabSheet*> pages;
  // Surviving pages keep their old order. Departed ones are matched only by pointer against the
  // current children, never dereferenced.
  for (TTabSheet* p : pages_) {
    for (int i = 0; i < ControlCount(); ++i) {
      if (Controls(i) == p) pages.push_back(p);
    }
  }
  // Newly joined tab sheets go at the end, in child order.
  for (int i = 0; i < ControlCount(); ++i) {
    auto* sheet = dynamic_cast<TTabSheet*>(Controls(i));
    if (sheet != nullptr && std::find(pages.begin(), pages.end(), sheet) == pages.end()) pages.push_back(sheet);
  }
  TTabSheet* next = activePage_;
  if (std::find(pages.begin(), pages.end(), activePage_) == pages.end()) {
    // The active page left: the one after it takes its place.
    next = nullptr;
    auto old = std::find(pages_.begin(), pages_.end(), activePage_);
    // Walks the old order from the departed active page and takes the first survivor at or after
    // it: with A, B, C and B active, losing B makes C active. When activePage_ was null, the
    // search starts at end() and finds nothing.
    for (auto it = old; it != pages_.end() && next == nullptr; ++it) {
      if (std::find(pages.begin(), pages.end(), *it) != pages.end()) next = *it;
    }
    // Nothing after it survived (or there was no active page), so the last remaining page is used.
    // With A, B, C, losing B and C together leaves A.
    if (next == nullptr && !pages.empty()) next = pages.back();
    // Cleared so that SetActivePage does not call SetVisible(false) on the departed sheet, which
    // may be half destroyed.
    activePage_ = nullptr;
  }
  if (next == nullptr && !pages.empty()) next = pages.front();
  pages_ = std::move(pages);
  for (TTabSheet* p : pages_) {
    // Hides newcomers and any other sheet that code may have shown, leaving at most one visible.
    if (p != next) p->SetVisible(false);
  }
  SetActivePage(next);
  // Needed even when next is already active, because SetActivePage then returns early without
  // refreshing the tabs.
  SyncTabs();
  // Realign is required because AdjustClientRect reserves the tab height only while PageCount() >
  // 0.
  Realign();  // the tabs appear with the first page and go with the last
}

void TPageControl::MovePage(TTabSheet* page, int index) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  pages_.erase(it);
  // The clamp applies after removal, so the range is 0..PageCount() of the shortened list. With 3
  // pages, index 10 becomes 2 (last), and -5 becomes 0. The active page and visibility stay
  // unchanged.
  index = std::clamp(index, 0, PageCount());
  pages_.insert(pages_.begin() + index, page);
  SyncTabs();
}

void TPageControl::SyncTabs() {
  // Without the blocker, addTab, removeTab and setCurrentIndex would emit currentChanged and reach
  // UserChoseTab as if the user had chosen a tab.
  QSignalBlocker block(tabs_);
  while (tabs_->count() > PageCount()) tabs_->removeTab(tabs_->count() - 1);
  while (tabs_->count() < PageCount()) tabs_->addTab(QString());
  for (int i = 0; i < PageCount(); ++i) {
    tabs_->setTabText(i, QString::fromStdString(pages_[static_cast<size_t>(i)]->Caption()));
  }
  // -1 when there is no active page, which leaves no tab current.
  tabs_->setCurrentIndex(ActivePageIndex());
  PlaceTabBar();
}

int TPageControl::TabsHeight() const { return tabs_->sizeHint().height(); }

void TPageControl::PlaceTabBar() {
  // Starts 2 pixels in, is as wide as the bar wants but no wider than the control minus 4, and
  // never negative on a tiny control.
  tabs_->setGeometry(2, 0, std::max(0, std::min(tabs_->sizeHint().width(), Width() - 4)), TabsHeight());
  tabs_->setVisible(PageCount() > 0);
  // SetActivePage brings a page to the front and then reaches here through SyncTabs, so the bar is
  // raised again after every switch.
  tabs_->raise();
}

void TPageControl::BoundsChanged() { PlaceTabBar(); }

void TPageControl::AdjustClientRect(TRect& rect) const {
  // The pages lie inside the raised frame below the tabs, with a margin as the native control has.
  int top = PageCount() > 0 ? TabsHeight() : 0;
  // With a tab height of 20, the rect 0,0,289,193 becomes 4,22,285,189.
  rect = Rect(rect.Left + 4, rect.Top + top + 2, rect.Right - 4, rect.Bottom - 4);
}

void TPageControl::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(ClientRect());
  // The frame's top edge sits 2 pixels above the bottom of the tabs, so the tabs overlap it. Each
  // Frame3D call draws a 1-pixel ring and shrinks frame, so the second ring lies inside the first.
  TRect frame = Rect(0, PageCount() > 0 ? TabsHeight() - 2 : 0, Width(), Height());
  Frame3D(canvas, frame, clBtnHighlight, cl3DDkShadow, 1);
  Frame3D(canvas, frame, cl3DLight, clBtnShadow, 1);
}

void TPageControl::DescribeState(host::StateWriter& out) const {
  out.Int("activePageIndex", ActivePageIndex());
  std::vector<std::string> captions;
  for (TTabSheet* p : pages_) captions.push_back(p->Caption());
  out.Texts("pages", captions);
}

bool TPageControl::AutomationSet(const std::string& property, const std::string& value) {
  auto index = host::ParseInt(value);
  // Any other property, or a value that is not an integer, goes to the base class.
  if (property != "activePageIndex" || !index) return TWinControl::AutomationSet(property, value);
  // A disabled control or an index outside the pages fails without asking OnChanging.
  if (*index < 0 || *index >= PageCount() || !Enabled()) return false;
  UserChoseTab(*index);
  // OnChanging may refuse inside UserChoseTab, so success is judged by where the active page ended
  // up. Choosing the already active tab succeeds.
  return ActivePageIndex() == *index;
}

}  // namespace forms
