/*
 * Implements a scroll box that scrolls by moving its unaligned children rather than a viewport. A
 * bar's position is how far the children have been shifted, and ScrollBy applies each change.
 * TControlScrollBar holds per-direction state and measures the content from the visible children.
 * TScrollBox decides which bars show, clamps positions and copies the result onto two QScrollBar
 * widgets. UpdateScrollBars is the central refresh, reached from the setters, from ChildWatch on
 * child changes, from resizes, from loading and from show and paint events. The updating_ flag
 * stops it from re-entering while children are being moved.
 */
#include "host/forms/scrollbox.h"

#include <QEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

#include "host/forms/controltypes.h"
#include "host/forms/describe.h"
#include "host/win/scope.h"

namespace forms {
namespace {
constexpr int kBarSize = 16;  // width of a vertical and height of a horizontal scroll bar
}  // namespace

// Brings the bars up to date when a visible child moves, changes size, shows or hides, and
// before the user works a bar: a hidden child's move reaches nobody, so the bars may lag behind
// while the box is not on the screen.
class TScrollBox::ChildWatch : public QObject {
 public:
  explicit ChildWatch(TScrollBox* owner) : owner_(owner) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::MouseButtonPress:
      case QEvent::Wheel:
      // The bars carry this filter too, so a press, wheel turn or key on a bar refreshes the
      // ranges before the bar acts on stale ones.
      case QEvent::KeyPress: win::host::Guarded([this] { owner_->UpdateScrollBars(); }); break;
      default: break;
    }
    // The event is never swallowed; the filter only observes.
    return QObject::eventFilter(watched, event);
  }

 private:
  TScrollBox* owner_;
};

void TControlScrollBar::SetIncrement(int increment) {
  // Increments below 1 are ignored.
  if (increment == increment_ || increment < 1) return;
  increment_ = increment;
  owner_->UpdateScrollBars();
}

void TControlScrollBar::SetMargin(int margin) {
  if (margin == margin_ || margin < 0) return;
  margin_ = margin;
  owner_->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  owner_->UpdateScrollBars();
}

int TControlScrollBar::Range() const {
  int extent = 0, alignMargin = 0;
  for (int i = 0; i < owner_->ControlCount(); ++i) {
    TControl* c = owner_->Controls(i);
    if (!c->Visible()) continue;
    if (kind_ == sbHorizontal) {
      // position_ is added back because scrolled children sit shifted by it. At position 30, a
      // child at left -10 and width 100 gives an extent of 120. Right-aligned children do not
      // scroll but take room, so their widths are added on.
      if (c->Align() == alNone || c->Align() == alLeft) extent = std::max(extent, position_ + c->Left() + c->Width());
      if (c->Align() == alRight) alignMargin += c->Width();
    } else {
      if (c->Align() == alNone || c->Align() == alTop) extent = std::max(extent, position_ + c->Top() + c->Height());
      if (c->Align() == alBottom) alignMargin += c->Height();
    }
  }
  return extent + alignMargin + margin_;
}

void TControlScrollBar::SetPosition(int position) {
  int client = kind_ == sbHorizontal ? owner_->ClientWidth() : owner_->ClientHeight();
  // A hidden bar pins the position to 0. With a range of 500 and a client width of 200, the most
  // is 300.
  int max = shown_ ? std::max(0, Range() - client) : 0;
  position = std::clamp(position, 0, max);
  if (position == position_) return;
  // Scrolling from 0 to 50 gives a delta of -50, shifting the children 50 pixels left or up.
  int delta = position_ - position;
  position_ = position;
  if (kind_ == sbHorizontal) {
    owner_->ScrollBy(delta, 0);
  } else {
    owner_->ScrollBy(0, delta);
  }
  owner_->UpdateScrollBars();
}

TScrollBox::TScrollBox(TComponent* owner)
    : TWinControl(owner), horzBar_(new QScrollBar(Qt::Horizontal, Peer())),
      vertBar_(new QScrollBar(Qt::Vertical, Peer())), slots_(std::make_unique<ChildWatch>(this)) {
  SetControlStyle(ControlStyle() | csAcceptsControls);
  SetParentColor(true);
  horzBar_->hide();
  vertBar_->hide();
  horzBar_->setFocusPolicy(Qt::NoFocus);
  vertBar_->setFocusPolicy(Qt::NoFocus);
  horzBar_->installEventFilter(slots_.get());
  vertBar_->installEventFilter(slots_.get());
  SetBounds(0, 0, 185, 41);
  QObject::connect(horzBar_, &QScrollBar::valueChanged, slots_.get(), [this](int value) {
    if (!Destroying()) win::host::Guarded([&] { horz_.SetPosition(value); });
  });
  QObject::connect(vertBar_, &QScrollBar::valueChanged, slots_.get(), [this](int value) {
    if (!Destroying()) win::host::Guarded([&] { vert_.SetPosition(value); });
  });
}

// Destroying the watcher first removes its filters and connections before the bars and the base
// control go away.
TScrollBox::~TScrollBox() { slots_.reset(); }

int TScrollBox::EdgeWidth() const {
  if (borderStyle_ != bsSingle) return 0;
  return Ctl3D() ? 2 : 1;
}

int TScrollBox::ClientWidth() const {
  // Loses the bar's width only while the vertical bar is shown.
  return std::max(0, Width() - 2 * EdgeWidth() - (vert_.shown_ ? kBarSize : 0));
}

int TScrollBox::ClientHeight() const {
  return std::max(0, Height() - 2 * EdgeWidth() - (horz_.shown_ ? kBarSize : 0));
}

void TScrollBox::SetBorderStyle(TFormBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  UpdateScrollBars();
  Invalidate();
}

void TScrollBox::ScrollBy(int dx, int dy) {
  win::host::FlagScope updating(updating_);  // the children are half moved until the loop ends
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // Only unaligned children move; aligned children keep the places that alignment gives them.
    if (c->Align() == alNone) c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
  }
}

void TScrollBox::UpdateScrollBars() {
  // Returns at once for calls made while children are being moved, including those that ChildWatch
  // triggers from ScrollBy.
  if (updating_ || Destroying()) return;
  bool changed = false;
  {
    win::host::FlagScope updating(updating_);
    const int w = Width() - 2 * EdgeWidth(), h = Height() - 2 * EdgeWidth();
    const int hRange = horz_.Range(), vRange = vert_.Range();
    bool hShown = horz_.visible_ && hRange > w;
    bool vShown = vert_.visible_ && vRange > h;
    // One bar takes room from the other direction and may make the other one needed too.
    if (hShown && !vShown) vShown = vert_.visible_ && vRange > h - kBarSize;
    // With w 200, h 100, hRange 250 and vRange 90, the horizontal bar shows. That leaves 84 pixels
    // of height, so 90 > 84 brings the vertical bar too.
    if (vShown && !hShown) hShown = horz_.visible_ && hRange > w - kBarSize;
    // A change in either bar alters the client area, which calls for Realign and a repaint below.
    changed = hShown != horz_.shown_ || vShown != vert_.shown_;
    horz_.shown_ = hShown;
    vert_.shown_ = vShown;
    // A bar that went away, or a range that shrank, scrolls back.
    for (TControlScrollBar* bar : {&horz_, &vert_}) {
      bool horizontal = bar == &horz_;
      // Uses the client size after the bars changed, so a newly shown bar lowers the maximum.
      int max = bar->shown_ ? std::max(0, bar->Range() - (horizontal ? ClientWidth() : ClientHeight())) : 0;
      if (bar->position_ > max) {
        int delta = bar->position_ - max;
        bar->position_ = max;
        // The delta is positive here, moving the children back right or down by the excess.
        ScrollBy(horizontal ? delta : 0, horizontal ? 0 : delta);
      }
    }
    SyncBar(horz_, horzBar_);
    SyncBar(vert_, vertBar_);
  }
  if (changed) {
    Realign();
    Invalidate();
  }
}

void TScrollBox::SyncBar(TControlScrollBar& bar, QScrollBar* widget) {
  // Keeps setRange and setValue from echoing back into SetPosition through valueChanged.
  QSignalBlocker block(widget);
  const int e = EdgeWidth();
  bool horizontal = bar.kind_ == sbHorizontal;
  int client = horizontal ? ClientWidth() : ClientHeight();
  widget->setRange(0, std::max(0, bar.Range() - client));
  widget->setPageStep(std::max(1, client));
  widget->setSingleStep(bar.increment_);
  widget->setValue(bar.position_);
  if (horizontal) {
    // Each bar spans only the other direction's client size, which leaves the corner square free
    // when both are shown.
    widget->setGeometry(e, Height() - e - kBarSize, ClientWidth(), kBarSize);
  } else {
    widget->setGeometry(Width() - e - kBarSize, e, kBarSize, ClientHeight());
  }
  widget->setVisible(bar.shown_);
  widget->raise();
}

void TScrollBox::ScrollInView(TControl* control) {
  // Only direct children are scrolled into view.
  if (control == nullptr || control->Parent() != this) return;
  if (control->Left() < 0) {
    horz_.SetPosition(horz_.position_ + control->Left());
  } else if (control->Left() + control->Width() > ClientWidth()) {
    // With a client width of 200, a control at left 150 and width 100 overflows by 50, so the view
    // scrolls 50. A control 400 wide would overflow by 350, and the min of 150 brings its left
    // edge to 0 instead.
    horz_.SetPosition(horz_.position_ + std::min(control->Left(), control->Left() + control->Width() - ClientWidth()));
  }
  if (control->Top() < 0) {
    vert_.SetPosition(vert_.position_ + control->Top());
  } else if (control->Top() + control->Height() > ClientHeight()) {
    vert_.SetPosition(vert_.position_ + std::min(control->Top(), control->Top() + control->Height() - ClientHeight()));
  }
}

void TScrollBox::ControlsChanged() {
  for (int i = 0; i < ControlCount(); ++i) {
    // New children's peers need the filter so that their moves and resizes refresh the bars.
    if (QWidget* peer = Controls(i)->Peer()) peer->installEventFilter(slots_.get());
  }
  UpdateScrollBars();
}

void TScrollBox::Resize() {
  TWinControl::Resize();
  UpdateScrollBars();
}

void TScrollBox::Loaded() {
  TWinControl::Loaded();
  UpdateScrollBars();
}

bool TScrollBox::PeerEvent(QEvent* event) {
  // A show or paint catches up on child moves that were missed while the box was hidden.
  if (event->type() == QEvent::Show || event->type() == QEvent::Paint) UpdateScrollBars();
  return TWinControl::PeerEvent(event);
}

void TScrollBox::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(ClientRect());
  TRect r = Rect(0, 0, Width(), Height());
  if (borderStyle_ == bsSingle) {
    if (Ctl3D()) {
      Frame3D(canvas, r, clBtnShadow, clBtnHighlight, 1);
      Frame3D(canvas, r, cl3DDkShadow, cl3DLight, 1);
    } else {
      Frame3D(canvas, r, clWindowFrame, clWindowFrame, 1);
    }
  }
  // Fills the corner square where the two bars meet in button face colour.
  if (horz_.shown_ && vert_.shown_) {
    // The square where the two bars meet.
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(Rect(r.Right - kBarSize, r.Bottom - kBarSize, r.Right, r.Bottom));
  }
}

void TScrollBox::DescribeState(host::StateWriter& out) const {
  out.Int("hpos", horz_.position_);
  out.Int("hrange", horz_.Range());
  out.Bool("hbar", horz_.shown_);
  out.Int("vpos", vert_.position_);
  out.Int("vrange", vert_.Range());
  out.Bool("vbar", vert_.shown_);
}

bool TScrollBox::AutomationSet(const std::string& property, const std::string& value) {
  auto position = host::ParseInt(value);
  TControlScrollBar* bar = property == "hpos" ? &horz_ : property == "vpos" ? &vert_ : nullptr;
  if (bar == nullptr || !position) return TWinControl::AutomationSet(property, value);
  // Refreshes first so that shown_ reflects the current children. A hidden bar fails, and clamping
  // can make the position differ from the one asked for, which the result reports.
  UpdateScrollBars();
  if (!bar->shown_) return false;
  bar->SetPosition(*position);
  return bar->position_ == *position;
}

}  // namespace forms
