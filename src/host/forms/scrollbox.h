#pragma once
// Scroll boxes: a container whose children may reach past its edges. A scroll bar appears when
// the children's extent (its Range, plus Margin) exceeds the client area, unless the bar is
// switched off (Visible false). Scrolling moves the unaligned children, as the platform does:
// their Left and Top change by the distance scrolled. Increment is the step of the arrow buttons.
#include <QObject>
#include <memory>

#include "host/forms/form.h"

class QScrollBar;

namespace forms {

enum TScrollBarKind { sbHorizontal, sbVertical };

class TScrollBox;

class TControlScrollBar {
 public:
  TControlScrollBar(TScrollBox* owner, TScrollBarKind kind) : owner_(owner), kind_(kind) {}
  TScrollBarKind Kind() const { return kind_; }
  int Increment() const { return increment_; }
  void SetIncrement(int increment);
  // Extra room after the farthest child.
  int Margin() const { return margin_; }
  void SetMargin(int margin);
  // The scrolled distance: 0 to Range minus the client size.
  int Position() const { return position_; }
  void SetPosition(int position);
  // The children's extent, in unscrolled coordinates, plus Margin.
  int Range() const;
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  // Shown at this moment (switched on and needed).
  bool IsScrollBarVisible() const { return shown_; }

 private:
  friend class TScrollBox;
  TScrollBox* owner_;
  TScrollBarKind kind_;
  int increment_ = 8;
  int margin_ = 0;
  int position_ = 0;
  bool visible_ = true;
  bool shown_ = false;
};

class TScrollBox : public TWinControl {
 public:
  explicit TScrollBox(TComponent* owner);
  ~TScrollBox() override;
  const char* ClassName() const override { return "TScrollBox"; }

  TControlScrollBar* HorzScrollBar() { return &horz_; }
  TControlScrollBar* VertScrollBar() { return &vert_; }
  // bsSingle draws a sunken edge inside the bounds (the children are not moved off it).
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  // Brings the bars up to date with the children's places (done on every change the box sees).
  void UpdateScrollBars();
  // Scrolls so that the control (a child) is wholly in view.
  void ScrollInView(TControl* control);

  int ClientWidth() const override;
  int ClientHeight() const override;

  void DescribeState(host::StateWriter& out) const override;
  // "hpos" / "vpos": the user drags a scroll bar there.
  bool AutomationSet(const std::string& property, const std::string& value) override;

 protected:
  void Paint() override;
  void ControlsChanged() override;
  void Resize() override;
  void Loaded() override;
  bool PeerEvent(QEvent* event) override;

 private:
  friend class TControlScrollBar;
  class ChildWatch;
  int EdgeWidth() const;
  void ScrollBy(int dx, int dy);
  void SyncBar(TControlScrollBar& bar, QScrollBar* widget);

  TControlScrollBar horz_{this, sbHorizontal};
  TControlScrollBar vert_{this, sbVertical};
  TFormBorderStyle borderStyle_ = bsSingle;
  QScrollBar* horzBar_;
  QScrollBar* vertBar_;
  bool updating_ = false;
  std::unique_ptr<QObject> slots_;  // watches the children and the bars; goes before the peer
};

}  // namespace forms
