#include "host/forms/control.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWidget>

#include "host/forms/accessible_peer.h"
#include "host/forms/application.h"
#include "host/win/scope.h"
#include "host/forms/peer.h"
#include "host/forms/wincontrol.h"

namespace forms {
namespace {

TMouseButton ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
  }
}

Qt::CursorShape QtCursor(TCursor c) {
  switch (c) {
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

namespace host {
TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (mods & Qt::ShiftModifier) s |= ssShift;
  if (mods & Qt::AltModifier) s |= ssAlt;
  if (mods & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}
}  // namespace host

namespace {
// Calls `f(group, role, isText)` for every palette entry a control sets: its text colour in the
// text roles of the active and inactive groups (the disabled group keeps the style's grey text, so
// a disabled control looks disabled), its background colour in every group's window role. True
// when `f` is true for each.
template <typename F>
bool EveryLookEntry(F f) {
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
      if (!f(group, role, true)) return false;
    }
  }
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    if (!f(group, QPalette::Window, false)) return false;
  }
  return true;
}

// Whether a palette has a control's text and background colours in the entries the control sets.
bool HasLook(const QPalette& palette, const QColor& text, const QColor& back) {
  return EveryLookEntry([&](QPalette::ColorGroup group, QPalette::ColorRole role, bool isText) {
    return palette.color(group, role) == (isText ? text : back);
  });
}

// Whether a palette holds the brushes SyncPeerPalette sets, each set explicitly: setting them again
// would change neither a brush nor the roles the palette resolves.
bool HoldsLookExplicitly(const QPalette& palette, const QColor& text, const QColor& back) {
  return EveryLookEntry([&](QPalette::ColorGroup group, QPalette::ColorRole role, bool isText) {
    const QBrush& brush = palette.brush(group, role);
    const QPalette::ResolveMask bit = QPalette::ResolveMask(1) << (int(group) * int(QPalette::NColorRoles) + int(role));
    return (palette.resolveMask() & bit) != 0 && brush.style() == Qt::SolidPattern &&
           brush.color() == (isText ? text : back) && brush.transform().isIdentity();
  });
}

// The peer's palette: the control's text and background colours in the roles a control sets.
void SyncPeerPalette(QWidget* peer, TColor textColor, TColor backColor) {
  const QColor text = host::ToQColor(textColor);
  const QColor back = host::ToQColor(backColor);
  // A library peer inside its parent's peer, in the colours it would inherit, shares its parent's
  // palette instead of holding one of its own: a window of four cards has thousands of peers,
  // most in their parent's colours. Should the inherited palette change, the peer hears of it
  // (PaletteChange) and comes here again.
  const QWidget* parent = peer->parentWidget();
  if (parent != nullptr && !peer->isWindow() && dynamic_cast<host::Peer*>(peer) != nullptr &&
      HasLook(parent->palette(), text, back)) {
    if (peer->testAttribute(Qt::WA_SetPalette)) peer->setPalette(QPalette());
    return;
  }
  // Most looks are put on again unchanged (every control built, every parent change): a palette
  // that holds the colours already, as solid brushes set explicitly, would be left as it is below,
  // after a copy and nine brushes made and compared. It is recognised without them.
  if (HoldsLookExplicitly(peer->palette(), text, back)) return;
  QPalette pal = peer->palette();
  EveryLookEntry([&](QPalette::ColorGroup group, QPalette::ColorRole role, bool isText) {
    pal.setColor(group, role, isText ? text : back);
    return true;
  });
  // Qt resolves a palette against the inherited one even when it changes nothing, which costs
  // more than the rest of this together and is paid on every look update of every control built.
  // A palette equal in colours and in the roles set explicitly is left as it is.
  const QPalette& current = peer->palette();
  if (pal != current || pal.resolveMask() != current.resolveMask()) peer->setPalette(pal);
}
}  // namespace

TControl::TControl(TComponent* owner, TWindowless) : TComponent(owner) {
  win::host::EnsureUiThread();
  host::InstallAccessibility();
  font_.OnChange = [this](TObject*) {
    if (!fontChanging_) parentFont_ = false;
    InheritableChanged(TInheritable::Font);
  };
}

TControl::TControl(TComponent* owner) : TControl(owner, TWindowless{}) {
  peer_ = new host::Peer(this, host::PeerNursery());
  peer_->hide();
  host::MarkPeer(peer_, this);
  UpdatePeerLook();
}

TControl::~TControl() {
  SetParent(nullptr);
  if (filter_ != nullptr) filter_->Detach();
  if (peer_ != nullptr) host::MarkPeer(peer_, nullptr);
  host::ForgetAccessible(this);
  host::DisposePeer(peer_);
  peer_ = nullptr;
  delete filter_;
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  // The new parent may not stand inside this control: its chain of parents would pass through it.
  bool inside = false;
  for (const TControl* up = parent; up != nullptr && !inside; up = up->parent_) inside = up == this;
  if (inside) {
    throw EComponentError("A control cannot have itself as its parent");
  }
  TWinControl* old = parent_;
  if (Windowless()) InvalidateOnParent();
  if (old != nullptr) old->RemoveControl(this);
  parent_ = parent;
  if (parent_ != nullptr) {
    parent_->AddChild(this);
    if (!Windowless()) peer_->setParent(parent_->Peer());
    SyncPeerGeometry();
    for (TInheritable property : {TInheritable::Font, TInheritable::Color, TInheritable::ShowHint}) {
      FollowParent(property);
    }
    if (lookPending_) {
      UpdatePeerLook();
    } else if (!Windowless()) {
      SyncPeerPalette(peer_, font_.Color(), color_);  // in its parent's colours: shared
    }
  } else if (!IsForm() && !Windowless()) {
    peer_->setParent(host::PeerNursery());
  }
  SyncPeerVisibility();
  if (parent_ == nullptr) return;
  if (Windowless()) {
    // Drawn in control order: nothing to stack.
  } else if (IsWindowed()) {
    peer_->raise();
  } else {
    // Non-windowed controls lie below every windowed sibling, as on the original platform.
    StackUnderWindowedSiblings();
  }
  if (align_ != alNone) parent_->Realign();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  bool resized = width != width_ || height != height_;
  if (Windowless()) InvalidateOnParent();  // where it was
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  SyncPeerGeometry();
  BoundsChanged();
  if (resized) Resize();
  if (parent_ != nullptr && align_ != alNone) parent_->Realign();
}

void TControl::SetClientWidth(int width) { SetWidth(width + (width_ - ClientWidth())); }
void TControl::SetClientHeight(int height) { SetHeight(height + (height_ - ClientHeight())); }

TPoint TControl::ClientToScreen(TPoint p) const {
  if (Windowless()) return parent_ != nullptr ? parent_->ClientToScreen({p.X + left_, p.Y + top_}) : p;
  QPoint g = peer_->mapToGlobal(QPoint(p.X, p.Y));
  return {g.x(), g.y()};
}

TPoint TControl::ScreenToClient(TPoint p) const {
  if (Windowless()) {
    if (parent_ == nullptr) return p;
    const TPoint q = parent_->ScreenToClient(p);
    return {q.X - left_, q.Y - top_};
  }
  QPoint l = peer_->mapFromGlobal(QPoint(p.X, p.Y));
  return {l.x(), l.y()};
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  if (parent_ != nullptr) parent_->Realign();
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  SyncPeerVisibility();
  VisibleChanged();
  if (parent_ != nullptr && align_ != alNone) parent_->Realign();
}

bool TControl::Showing() const {
  for (const TControl* c = this; c != nullptr; c = c->parent_) {
    if (!c->visible_) return false;
    if (c->parent_ == nullptr) return c->IsForm();
  }
  return false;
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  UpdatePeerLook();
  EnabledChanged();
}

void TControl::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  host::CaptionChanged(this);
  TextChanged();
}

void TControl::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  UpdatePeerLook();
}

void TControl::SetShowHint(bool show) {
  parentShowHint_ = false;
  if (show == showHint_) return;
  showHint_ = show;
  InheritableChanged(TInheritable::ShowHint);
}

void TControl::SetParentShowHint(bool parent) { SetFromParent(TInheritable::ShowHint, parent); }

void TControl::SetParentFont(bool parent) { SetFromParent(TInheritable::Font, parent); }

void TControl::SetColor(TColor color) {
  parentColor_ = false;
  if (color == color_) return;
  color_ = color;
  InheritableChanged(TInheritable::Color);
}

void TControl::SetParentColor(bool parent) { SetFromParent(TInheritable::Color, parent); }

bool& TControl::FromParentFlag(TInheritable property) {
  switch (property) {
    case TInheritable::Font: return parentFont_;
    case TInheritable::Color: return parentColor_;
    case TInheritable::ShowHint: break;
  }
  return parentShowHint_;
}

void TControl::SetFromParent(TInheritable property, bool fromParent) {
  bool& flag = FromParentFlag(property);
  if (fromParent == flag) return;
  flag = fromParent;
  FollowParent(property);
}

void TControl::FollowParent(TInheritable property) {
  if (!FromParentFlag(property) || parent_ == nullptr) return;
  switch (property) {
    case TInheritable::Font: {
      // The font's change handler reports the change; it must not clear ParentFont for it.
      const win::host::FlagScope changing(fontChanging_);
      font_.Assign(parent_->font_);
      return;
    }
    case TInheritable::Color:
      if (parent_->color_ == color_) return;
      color_ = parent_->color_;
      break;
    case TInheritable::ShowHint:
      if (parent_->showHint_ == showHint_) return;
      showHint_ = parent_->showHint_;
      break;
  }
  InheritableChanged(property);
}

void TControl::InheritableChanged(TInheritable property) {
  // A new colour touches only the palettes: font, cursor, tooltip and the rest stay as they are.
  // Most colour changes come in cascades (a container placed, every control in it following its
  // colour), where putting on the whole look again would cost more than the palette itself. A
  // control whose look waits for a parent (or would start waiting now) takes the whole way.
  if (property == TInheritable::Color && !lookPending_ && (parent_ != nullptr || IsWindowed())) {
    UpdatePeerColors();
  } else {
    UpdatePeerLook();
  }
  if (property == TInheritable::Font) FontChanged();
  if (property == TInheritable::Color) ColorChanged();
  for (TControl* child : ChildControls()) child->FollowParent(property);
}

void TControl::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  UpdatePeerLook();
}

void TControl::Invalidate() {
  if (Windowless()) {
    InvalidateOnParent();
  } else {
    peer_->update();
  }
}

void TControl::InvalidateRect(const TRect& r) {
  if (!Windowless()) {
    peer_->update(QRect(r.Left, r.Top, r.Width(), r.Height()));
  } else if (parent_ != nullptr && visible_) {
    parent_->InvalidateRect(Rect(r.Left + left_, r.Top + top_, r.Right + left_, r.Bottom + top_));
  }
}

void TControl::InvalidateOnParent() {
  if (parent_ != nullptr && visible_) parent_->InvalidateRect(BoundsRect());
}

void TControl::Repaint() {
  if (!Windowless()) {
    peer_->repaint();
  } else if (parent_ != nullptr) {
    parent_->Repaint();
  }
}

void TControl::Update() { Repaint(); }

void TControl::BringToFront() {
  if (Windowless()) return;  // drawn in control order on its parent
  if (parent_ == nullptr) {
    peer_->raise();
    return;
  }
  if (IsWindowed()) {
    peer_->raise();
  } else {
    // Above the other non-windowed controls, still below the windowed ones.
    if (!StackUnderWindowedSiblings()) peer_->raise();
  }
}

bool TControl::StackUnderWindowedSiblings() {
  for (TControl* c : parent_->controls_) {
    if (c->IsWindowed()) {
      peer_->stackUnder(c->peer_);
      return true;
    }
  }
  return false;
}

void TControl::SendToBack() {
  if (!Windowless()) peer_->lower();
}

bool TControl::DialogKey(WORD key) {
  (void)key;
  return false;
}

TCustomForm* TControl::ParentForm() const { return GetParentForm(this); }

void TControl::DescribeState(host::StateWriter& out) const { (void)out; }

bool TControl::AutomationSet(const std::string& property, const std::string& value) {
  (void)property;
  (void)value;
  return false;
}

void TControl::Click() {
  if (OnClick && !Destroying()) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick && !Destroying()) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::Resize() {
  // Dispatched like the size message it stands for: a raising handler is reported there and
  // never breaks off the layout or the size change that ran it.
  if (OnResize && !Loading() && !Destroying()) win::host::Guarded([this] { OnResize(this); });
}

void TControl::ReplacePeer(QWidget* peer) {
  QWidget* old = peer_;
  peer_ = peer;
  peer_->setParent(old->parentWidget());
  if (filter_ == nullptr) filter_ = new host::PeerFilter(this);
  peer_->installEventFilter(filter_);
  host::MarkPeer(peer_, this);
  host::MarkPeer(old, nullptr);
  host::CaptionChanged(this);
  host::DisposePeer(old);
  SyncPeerGeometry();
  UpdatePeerLook();
  SyncPeerVisibility();
}

bool TControl::PeerEvent(QEvent* event) {
  // A disabled control gets no mouse input at all.
  switch (event->type()) {
    case QEvent::MouseButtonPress: return !enabled_ || PeerMousePress(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick: return !enabled_ || PeerMouseDoubleClick(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease: return !enabled_ || PeerMouseRelease(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove: return !enabled_ || PeerMouseMove(static_cast<QMouseEvent*>(event));
    case QEvent::ToolTip: return PeerToolTip(static_cast<QHelpEvent*>(event));
    case QEvent::PaletteChange:
      // An inherited palette changed: a peer that shares it may need colours of its own now.
      if (!peer_->testAttribute(Qt::WA_SetPalette)) SyncPeerPalette(peer_, font_.Color(), color_);
      return false;
    default: return false;
  }
}

bool TControl::PeerMousePress(QMouseEvent* e) {
  TMouseButton b = ButtonOf(e->button());
  if (b == mbLeft && (controlStyle_ & csClickEvents) != 0) clicked_ = true;
  QPoint p = e->position().toPoint();
  MouseDown(b, host::ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
  return false;
}

bool TControl::PeerMouseDoubleClick(QMouseEvent* e) {
  TMouseButton b = ButtonOf(e->button());
  QPoint p = e->position().toPoint();
  TShiftState shift = host::ShiftOf(e->modifiers(), e->buttons());
  if ((controlStyle_ & csDoubleClicks) == 0) {
    // Without double clicks the second press is an ordinary press.
    if (b == mbLeft && (controlStyle_ & csClickEvents) != 0) clicked_ = true;
    MouseDown(b, shift, p.x(), p.y());
    return false;
  }
  if (b == mbLeft && (controlStyle_ & csClickEvents) != 0) DblClick();
  MouseDown(b, shift | ssDouble, p.x(), p.y());
  return false;
}

bool TControl::PeerMouseRelease(QMouseEvent* e) {
  TMouseButton b = ButtonOf(e->button());
  QPoint p = e->position().toPoint();
  TShiftState shift = host::ShiftOf(e->modifiers(), e->buttons());
  if (b == mbLeft && clicked_) {
    clicked_ = false;
    if (p.x() >= 0 && p.y() >= 0 && p.x() < ClientWidth() && p.y() < ClientHeight()) Click();
  }
  MouseUp(b, shift, p.x(), p.y());
  return false;
}

bool TControl::PeerMouseMove(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  MouseMove(host::ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
  return false;
}

bool TControl::PeerToolTip(QHelpEvent* e) {
  // Over a windowless child its own hint shows, as its own widget would show it; a child without
  // a hint leaves the tip to this control, as a widget passes the event on to its parent.
  const std::span<TControl* const> children = ChildControls();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const TControl* child = *it;
    const TRect r = child->BoundsRect();
    const QRect area(r.Left, r.Top, r.Width(), r.Height());
    if (!child->Windowless() || !child->visible_ || !area.contains(e->pos())) continue;
    if (child->hint_.empty()) break;
    if (child->HintsShown()) QToolTip::showText(e->globalPos(), child->ShortHint(), peer_, area);
    return true;
  }
  return !HintsShown();
}

bool TControl::HintsShown() const { return showHint_ && Application()->ShowHint(); }

QString TControl::ShortHint() const { return QString::fromStdString(hint_.substr(0, hint_.find('|'))); }

void TControl::UpdatePeerLook() {
  if (peer_ == nullptr) return;
  // A graphic control's peer shows only inside its parent's and holds no widgets of its own: while
  // it has no parent, nothing reads its look, and the font and palette that Qt resolves on every
  // change (the costliest part of building a control) are put on once, when it gets one. A
  // windowed control's look is put on at once: its peer may hold Qt's own widgets that measure
  // themselves by its font.
  if (parent_ == nullptr && !IsWindowed()) {
    lookPending_ = true;
    return;
  }
  lookPending_ = false;
  QFont f = host::ToQFont(font_);
  if (peer_->font() != f) peer_->setFont(f);
  UpdatePeerColors();
  peer_->setAutoFillBackground((controlStyle_ & csOpaque) != 0);
  peer_->setEnabled(enabled_);
  if (cursor_ == crDefault) {
    peer_->unsetCursor();
  } else {
    peer_->setCursor(QtCursor(cursor_));
  }
  // The tooltip text is always there; the ToolTip event asks whether hints are on (PeerEvent).
  peer_->setToolTip(ShortHint());
}

void TControl::UpdatePeerColors() {
  if (peer_ == nullptr) return;
  // The palette of a windowed control that waits for a parent shows nowhere and measures nothing;
  // SetParent puts it on, against the parent's colours, and a control is given its colours and
  // font one by one before that (each clone of a window of four cards, hundreds per window), each
  // costing Qt a palette resolved through the peer and its widgets.
  if (parent_ != nullptr || IsForm()) SyncPeerPalette(peer_, font_.Color(), color_);
}

void TControl::SyncPeerGeometry() {
  if (IsForm()) return;  // forms place their window themselves
  if (Windowless()) {
    InvalidateOnParent();
    return;
  }
  peer_->setGeometry(left_, top_, std::max(0, width_), std::max(0, height_));
}

void TControl::SyncPeerVisibility() {
  if (IsForm()) return;  // forms show their window themselves
  if (Windowless()) {
    if (parent_ != nullptr) parent_->InvalidateRect(BoundsRect());  // shown or hidden: painted anew
    host::WindowlessShownChanged(this);
    return;
  }
  peer_->setVisible(visible_ && parent_ != nullptr);
}

void TControl::DispatchPaint(QPainter* painter, const TRect& clip) {
  if (Destroying()) return;
  canvas_.BeginPaint(painter, clip);
  win::host::Guarded([&] { Paint(); });
  canvas_.EndPaint();
  canvas_.SetDefaultClip(ClientRect());
  PaintWindowlessChildren(painter, clip);
}

void TControl::PaintWindowlessChildren(QPainter* painter, const TRect& clip) {
  // Only the children in the region being painted: its bounding rectangle (clip) may span many
  // that did not change.
  const QRegion* region = host::PaintingRegion();
  for (TControl* child : ChildControls()) {
    if (!child->Windowless() || !child->visible_) continue;
    const TRect bounds = child->BoundsRect();
    const TRect area = Rect(std::max(clip.Left, bounds.Left), std::max(clip.Top, bounds.Top),
                            std::min(clip.Right, bounds.Right), std::min(clip.Bottom, bounds.Bottom));
    if (area.Right <= area.Left || area.Bottom <= area.Top) continue;
    if (region != nullptr && !region->intersects(QRect(area.Left, area.Top, area.Width(), area.Height()))) continue;
    // The child paints in its own coordinates and never outside its rectangle, as it would on a
    // widget of its own.
    const TRect own = Rect(area.Left - bounds.Left, area.Top - bounds.Top, area.Right - bounds.Left,
                           area.Bottom - bounds.Top);
    painter->save();
    painter->translate(bounds.Left, bounds.Top);
    painter->setClipRect(QRect(own.Left, own.Top, own.Width(), own.Height()), Qt::IntersectClip);
    child->DispatchPaint(painter, own);
    painter->restore();
  }
}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

}  // namespace forms
