#pragma once
// Page controls: tabs along the top and one tab sheet shown below them. A tab sheet belongs to the
// page control that is its parent; pages keep the order in which they joined. The first page to
// join becomes the active page. A user's choice of a tab asks OnChanging (which may refuse) and
// then runs OnChange; setting ActivePage or ActivePageIndex from code runs nothing. An index
// outside the pages raises EListError.
#include <QObject>
#include <functional>
#include <vector>

#include "host/forms/strings.h"
#include "host/forms/wincontrol.h"

class QTabBar;

namespace forms {

class TPageControl;
using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;
  const char* ClassName() const override { return "TTabSheet"; }

  TPageControl* PageControl() const;
  void SetPageControl(TPageControl* pageControl);
  // Position among the page control's pages (-1 without one); setting it moves the page.
  int PageIndex() const;
  void SetPageIndex(int index);

 protected:
  void TextChanged() override;
};

class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;
  const char* ClassName() const override { return "TPageControl"; }

  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const { return activePage_; }
  // A page of another page control is ignored; null shows no page.
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  // The page after (or before) `current`, wrapping around; the first (last) one for null.
  TTabSheet* FindNextPage(TTabSheet* current, bool goForward) const;
  void SelectNextPage(bool goForward);

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

  void DescribeState(host::StateWriter& out) const override;
  // "activePageIndex": the user clicks that tab.
  bool AutomationSet(const std::string& property, const std::string& value) override;

 protected:
  virtual bool CanChange();
  virtual void Change();
  void Paint() override;
  void AdjustClientRect(TRect& rect) const override;
  void ControlsChanged() override;
  void BoundsChanged() override;

 private:
  friend class TTabSheet;
  void MovePage(TTabSheet* page, int index);
  void SyncTabs();
  void PlaceTabBar();
  int TabsHeight() const;
  void UserChoseTab(int index);

  std::vector<TTabSheet*> pages_;
  TTabSheet* activePage_ = nullptr;
  QTabBar* tabs_;
  QObject slots_;  // context of the tab bar's signal connections; goes before it does
};

}  // namespace forms
