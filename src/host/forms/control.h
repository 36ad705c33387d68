#pragma once
// Controls: a component with a parent, bounds, visibility, enabled state, caption, hint, font,
// colour and alignment, shown through a Qt peer widget that the control creates with itself.
// Setters store, return early when nothing changed, then repaint; painting happens only in the
// peer's paint event (Paint). Input reaches the control through protected virtual hooks
// (MouseDown, Click, KeyDown, ...) whose default implementations run the events.
#include <span>
#include <string>

#include "host/forms/component.h"
#include "host/forms/graphics.h"

class QWidget;
class QEvent;
class QMouseEvent;
class QHelpEvent;
class QString;

namespace forms {

class TWinControl;
class TCustomForm;
namespace host {
class Peer;
class PeerFilter;
class StateWriter;
}  // namespace host

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crNo = -18;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// Behaviour switches a control class sets in its constructor.
using TControlStyle = unsigned;
constexpr TControlStyle csClickEvents = 0x1;      // a left press and release inside runs Click
constexpr TControlStyle csDoubleClicks = 0x2;     // a double click runs DblClick
constexpr TControlStyle csAcceptsControls = 0x4;  // may be a parent (windowed controls only)
constexpr TControlStyle csOpaque = 0x8;           // the peer fills its background with Color

class TControl : public TComponent {
 protected:
  // Chooses a windowless control: it has no Qt widget of its own but is drawn by its parent's
  // peer, after the parent and in control order (below every child widget), and repaints by
  // invalidating its rectangle on the parent; it takes no input (its hint shows over it all the
  // same), and assistive technology reads it through an interface of its own inside its parent's.
  // For controls that come by the hundred and only show (labels, the lamps of level meters): a
  // widget each would cost memory, its making and showing, and every repaint of one a walk over
  // its siblings.
  struct TWindowless {};
  TControl(TComponent* owner, TWindowless);

 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;
  const char* ClassName() const override { return "TControl"; }

  // Windowed controls have a window handle of their own and come after the non-windowed ones in
  // their parent's control order.
  virtual bool IsWindowed() const { return false; }
  // A form places and shows its own window; every other control lies in its parent's.
  virtual bool IsForm() const { return false; }

  TWinControl* Parent() const { return parent_; }
  // Leaves the old parent's control list and joins the end of its group in the new one.
  virtual void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
  void SetTop(int top) { SetBounds(left_, top, width_, height_); }
  void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
  void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
  // Every change of position or size goes through here (alignment included).
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  // The inside; the whole control unless a class has a frame (forms).
  virtual int ClientWidth() const { return width_; }
  virtual int ClientHeight() const { return height_; }
  virtual void SetClientWidth(int width);
  virtual void SetClientHeight(int height);
  TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible and every parent visible.
  bool Showing() const;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);

  const std::string& Caption() const { return text_; }
  void SetCaption(const std::string& caption) { SetText(caption); }
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  // Tooltips: shown when ShowHint (taken from the parent while ParentShowHint) and the
  // application's ShowHint are both on.
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool parent);

  // The font; changing it clears ParentFont. While ParentFont is set, the control follows its
  // parent's font.
  TFont* Font() { return &font_; }
  const TFont* Font() const { return &font_; }
  void SetFont(const TFont& font) { font_.Assign(font); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool parent);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool parent);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

  TControlStyle ControlStyle() const { return controlStyle_; }
  void SetControlStyle(TControlStyle style) { controlStyle_ = style; }

  // Asks for a repaint of the whole control or a part (coordinates inside the control).
  void Invalidate();
  void InvalidateRect(const TRect& r);
  // Repaints now.
  void Repaint();
  void Refresh() { Repaint(); }
  void Update();
  void BringToFront();
  void SendToBack();

  // A key that the form offers every control while the focused one does not want it: the
  // default button answers Enter, the cancel button Escape. True when the control took it.
  virtual bool DialogKey(WORD key);
  // An accelerator letter (upper case) that the form offers every control: Alt with the letter,
  // or the letter alone while the focused control takes no characters. A control whose caption
  // underlines that letter acts as a click on it would and answers true.
  virtual bool DialogChar(WORD key) {
    (void)key;
    return false;
  }

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnResize;

  // Host side. A windowless control has no peer (null).
  QWidget* Peer() const { return peer_; }
  bool Windowless() const { return peer_ == nullptr; }
  // The form that the control stands on (itself for a form), or null.
  TCustomForm* ParentForm() const;
  // The automation channel's view of a control: what the kind has (checked, position, items, ...).
  virtual void DescribeState(host::StateWriter& out) const;
  // A user's change of a property by the automation channel; false when the kind has no such
  // property or the value does not fit.
  virtual bool AutomationSet(const std::string& property, const std::string& value);

 protected:
  // Runs OnClick / OnDblClick.
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  // Draws the control on Canvas(); called only from the peer's paint event.
  virtual void Paint() {}
  TCanvas* Canvas() { return &canvas_; }
  // After a change of position or size (size changed: Resize follows).
  virtual void BoundsChanged() {}
  // After a change of size; runs OnResize.
  virtual void Resize();
  // Reactions to property changes (the platform's CM_* notifications).
  virtual void TextChanged() { Invalidate(); }
  virtual void FontChanged() { Invalidate(); }
  virtual void ColorChanged() { Invalidate(); }
  virtual void EnabledChanged() { Invalidate(); }
  virtual void VisibleChanged() {}
  // The text behind Caption (an edit's Text is the same text).
  const std::string& GetText() const { return text_; }
  void SetText(const std::string& text);
  // Replaces the generic peer by a widget of the control's own (a native Qt control), keeping
  // geometry, parent, visibility, font, colour and input routing. Call it from the constructor.
  void ReplacePeer(QWidget* peer);
  // Handles a Qt event of the peer before Qt does; true swallows it. Classes with native peers
  // may override and call the inherited one.
  virtual bool PeerEvent(QEvent* event);
  // Rewrites the peer's look from the properties (font, colour, cursor, tooltip, enabled).
  virtual void UpdatePeerLook();
  // Rewrites only the peer's colours (part of UpdatePeerLook; alone after a change of colour).
  // Classes whose native widgets take colours of their own override it and call the inherited one.
  virtual void UpdatePeerColors();

 private:
  friend class TWinControl;
  friend class host::PeerFilter;
  friend class host::Peer;
  // The properties a control takes from its parent while its Parent<X> flag is set.
  enum class TInheritable { Font, Color, ShowHint };
  bool& FromParentFlag(TInheritable property);
  // SetParentFont, SetParentColor, SetParentShowHint: a flag set takes the parent's value at once.
  void SetFromParent(TInheritable property, bool fromParent);
  // Takes the parent's value while the flag is set.
  void FollowParent(TInheritable property);
  // A changed value: the peer's look, the change notification, then the children that follow.
  void InheritableChanged(TInheritable property);
  // The controls standing in this one (a windowed control's children; none for the others).
  virtual std::span<TControl* const> ChildControls() const { return {}; }
  // One handler per kind of peer event (PeerEvent picks it); true swallows the event.
  bool PeerMousePress(QMouseEvent* event);
  bool PeerMouseDoubleClick(QMouseEvent* event);
  bool PeerMouseRelease(QMouseEvent* event);
  bool PeerMouseMove(QMouseEvent* event);
  bool PeerToolTip(QHelpEvent* event);
  // Whether this control's hints show: its ShowHint and the application's.
  bool HintsShown() const;
  // The hint's part before a '|', the tooltip text.
  QString ShortHint() const;
  void SyncPeerGeometry();
  void SyncPeerVisibility();
  // A windowless control's rectangle on its parent needs painting again.
  void InvalidateOnParent();
  // Stacks a non-windowed peer under its parent's first windowed child; false when there is none.
  bool StackUnderWindowedSiblings();
  void DispatchPaint(QPainter* painter, const TRect& clip);
  void PaintWindowlessChildren(QPainter* painter, const TRect& clip);

  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = alNone;
  bool visible_ = true;
  bool enabled_ = true;
  std::string text_;
  std::string hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TFont font_;
  bool parentFont_ = true;
  bool fontChanging_ = false;
  // A control that stands nowhere yet (a graphic control without a parent) has its look put on
  // its peer once it gets a parent, not on every property set while it is built.
  bool lookPending_ = false;
  TColor color_ = clWindow;
  bool parentColor_ = false;
  TCursor cursor_ = crDefault;
  TControlStyle controlStyle_ = csClickEvents | csDoubleClicks;
  bool clicked_ = false;  // a left press happened inside: its release inside is a click
  TCanvas canvas_;
  QWidget* peer_ = nullptr;
  host::PeerFilter* filter_ = nullptr;
};

// A control without a window of its own (label, speed button, bevel, shape): drawn by Paint.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner);
  TGraphicControl(TComponent* owner, TWindowless windowless) : TControl(owner, windowless) {}
  const char* ClassName() const override { return "TGraphicControl"; }
  using TControl::Canvas;
};

}  // namespace forms
