/*
 * A button painted on its parent that follows a left press itself. MouseDown shows it pressed and
 * starts tracking, MouseMove follows the pointer out and back in, and MouseUp decides on the
 * click, toggles Down under the group rules and runs Click. Buttons with the same nonzero
 * GroupIndex under one parent keep each other in line through UpdateExclusive and ButtonPressed.
 * state_ is the look that Paint draws, while down_ is the logical state. Accelerator keys and
 * double clicks go through the same mouse handlers.
 */
#include "host/forms/speedbutton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "host/forms/controltypes.h"
#include "host/forms/describe.h"
#include "host/forms/host.h"
#include "host/forms/strings.h"
#include "host/forms/wincontrol.h"

namespace forms {

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {
  // The button decides about its click itself on release (MouseUp), not by the generic rule.
  SetControlStyle((ControlStyle() & ~csClickEvents) | csDoubleClicks);
  SetParentColor(true);
  SetBounds(0, 0, 25, 25);
}

void TSpeedButton::SetDown(bool down) {
  // A button outside any group can never be down.
  if (groupIndex_ == 0) down = false;
  if (down == down_) return;
  // A down button is released here only with AllowAllUp. ButtonPressed releases it without this
  // check when another button of the group goes down.
  if (down_ && !allowAllUp_) return;
  down_ = down;
  // Exclusive rather than Pressed, because no mouse holds the button.
  state_ = down ? State::Exclusive : State::Up;
  Invalidate();
  // Only going down notifies the group; a release leaves the other buttons as they are.
  if (down) UpdateExclusive();
}

void TSpeedButton::SetGroupIndex(int index) {
  if (index == groupIndex_) return;
  groupIndex_ = index;
  // The new group hears from this button: if it is down, the others release, and every one of them
  // takes over this button's AllowAllUp.
  UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool allow) {
  if (allow == allowAllUp_) return;
  allowAllUp_ = allow;
  UpdateExclusive();
}

// Visits every speed button among the parent's controls, this one included (ButtonPressed ignores
// it). A button with no parent or no group tells no one.
void TSpeedButton::UpdateExclusive() {
  if (groupIndex_ == 0 || Parent() == nullptr) return;
  TWinControl* parent = Parent();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    if (auto* other = dynamic_cast<TSpeedButton*>(parent->Controls(i))) other->ButtonPressed(this);
  }
}

void TSpeedButton::ButtonPressed(TSpeedButton* sender) {
  // Buttons of other groups ignore the call.
  if (sender == this || sender->groupIndex_ != groupIndex_) return;
  // This release bypasses SetDown, so it neither checks AllowAllUp nor notifies the group again.
  if (sender->down_ && down_) {
    down_ = false;
    state_ = State::Up;
    Invalidate();
  }
  // Copied from any sender in the same group, down or not, so the whole group ends up with one
  // value.
  allowAllUp_ = sender->allowAllUp_;
}

void TSpeedButton::SetFlat(bool flat) {
  if (flat == flat_) return;
  flat_ = flat;
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout layout) {
  if (layout == layout_) return;
  layout_ = layout;
  Invalidate();
}

void TSpeedButton::SetMargin(int margin) {
  // Values below -1 are ignored; -1 means centred in PaintCaption.
  if (margin == margin_ || margin < -1) return;
  margin_ = margin;
  Invalidate();
}

void TSpeedButton::SetSpacing(int spacing) {
  if (spacing == spacing_) return;
  spacing_ = spacing;
  Invalidate();
}

// For example, 0 becomes 1 and 7 becomes 4.
void TSpeedButton::SetNumGlyphs(TNumGlyphs count) { numGlyphs_ = std::clamp(count, 1, 4); }

void TSpeedButton::Click() { TGraphicControl::Click(); }

bool TSpeedButton::DialogChar(WORD key) {
  // Only an enabled, showing button whose caption marks `key` answers. The true result means the
  // key was taken.
  if (!IsAccel(key, Caption()) || !Enabled() || !Showing()) return false;
  // The centre passes MouseUp's Inside test, so the press counts as a click under the group rules.
  const int x = ClientWidth() / 2, y = ClientHeight() / 2;
  MouseDown(mbLeft, ssLeft, x, y);
  MouseUp(mbLeft, 0, x, y);
  return true;
}

// For a 25 by 25 button, (24, 25) counts as inside but (25, 24) does not.
bool TSpeedButton::Inside(int x, int y) const {
  // The bottom edge counts as inside, as on the original platform.
  return x >= 0 && x < ClientWidth() && y >= 0 && y <= ClientHeight();
}

// The base handler runs for every button, but only a left press on an enabled button starts
// tracking. A down button keeps its Exclusive look.
void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled()) return;
  if (!down_) {
    state_ = State::Pressed;
    Invalidate();
  }
  dragging_ = true;
  pointerInside_ = true;
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  // Only a tracked left press changes the look: a down button stays Exclusive, and an up one is
  // Pressed inside and Up outside. It repaints only on a change.
  if (!dragging_) return;
  pointerInside_ = Inside(x, y);
  State next = down_ ? State::Exclusive : pointerInside_ ? State::Pressed : State::Up;
  if (next != state_) {
    state_ = next;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  // Releases of other buttons, or with no tracked press, do nothing beyond the base handler.
  if (!dragging_ || button != mbLeft) return;
  dragging_ = false;
  pointerInside_ = false;
  // Only the release point counts, so dragging out and back in still clicks.
  bool click = Inside(x, y);
  // In a group, SetDown may refuse the release (AllowAllUp false); the button then stays down and
  // keeps its Exclusive look.
  if (groupIndex_ == 0) {
    state_ = State::Up;
  } else if (click) {
    SetDown(!down_);
  }
  if (!down_) state_ = State::Up;
  Invalidate();
  // Click runs after Down and the look are settled, even when the release was refused.
  if (click) Click();
}

bool TSpeedButton::PeerEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      mouseInControl_ = true;
      // Only flat buttons look different under the pointer, so only they repaint.
      if (flat_) Invalidate();
      break;
    case QEvent::Leave:
      mouseInControl_ = false;
      if (flat_) Invalidate();
      break;
    case QEvent::MouseButtonDblClick: {
      // A double click presses once more; a button that is down also runs OnDblClick.
      bool swallow = TGraphicControl::PeerEvent(event);
      // The base handler sees the event first; DblClick then runs only for an enabled button that
      // is down.
      if (down_ && Enabled()) DblClick();
      return swallow;
    }
    default: break;
  }
  return TGraphicControl::PeerEvent(event);
}

void TSpeedButton::Paint() {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  // Pressed and Exclusive both draw sunken and shift the caption 1 pixel right and down.
  bool sunken = state_ != State::Up;
  if (!flat_) {
    // A push button's frame: two lines each side, raised or sunken.
    if (sunken) {
      Frame3D(canvas, r, clBtnShadow, clBtnHighlight, 1);
      Frame3D(canvas, r, cl3DDkShadow, cl3DLight, 1);
    } else {
      Frame3D(canvas, r, clBtnHighlight, cl3DDkShadow, 1);
      Frame3D(canvas, r, cl3DLight, clBtnShadow, 1);
    }
    canvas->Brush()->SetColor(clBtnFace);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(r);
  } else {
    // A flat button draws an edge only when sunken, or when enabled and under the pointer. Its
    // caption area is inset 1 pixel either way.
    TRect edge = r;
    if (sunken) {
      Frame3D(canvas, edge, clBtnShadow, clBtnHighlight, 1);
    } else if (mouseInControl_ && Enabled()) {
      Frame3D(canvas, edge, clBtnHighlight, clBtnShadow, 1);
    }
    r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
  // A flat button hides the checkerboard while the pointer is over it. Without a painter, no
  // checkerboard is drawn.
  if (state_ == State::Exclusive && (!flat_ || !mouseInControl_) && canvas->Painter() != nullptr) {
    // A button that stays down shows a checkerboard of face and highlight.
    QRect q(r.Left, r.Top, r.Width(), r.Height());
    canvas->Painter()->fillRect(q, host::ToQColor(clBtnFace));
    canvas->Painter()->fillRect(q, QBrush(host::ToQColor(clBtnHighlight), Qt::Dense4Pattern));
  }
  PaintCaption(r, sunken ? 1 : 0);
}

void TSpeedButton::PaintCaption(const TRect& rect, int offset) {
  QPainter* painter = Canvas()->Painter();
  // With no painter or an empty caption, nothing is drawn.
  if (painter == nullptr || GetText().empty()) return;
  QFont font = host::ToQFont(*Font());
  QString text = host::DisplayText(*Font(), GetText());
  const int flags = Qt::TextShowMnemonic | Qt::TextSingleLine;
  QSize size = QFontMetrics(font).size(flags, text);
  int w = rect.Width(), h = rect.Height();
  // Without a glyph the caption alone is placed: centred across the layout's direction, and along
  // it at Margin from the glyph's side (centred when Margin is -1).
  int x = (w - size.width() + 1) / 2, y = (h - size.height() + 1) / 2;
  bool horizontal = layout_ == blGlyphLeft || layout_ == blGlyphRight;
  int margin = margin_;
  // For example, w 25, a text 15 wide and blGlyphLeft with Margin -1 give margin (25 - 15) / 2 =
  // 5, so x = 5. With Margin 2 and blGlyphRight, x = 25 - 2 - 15 = 8.
  if (margin == -1) margin = horizontal ? (w - size.width()) / 2 : (h - size.height()) / 2;
  switch (layout_) {
    case blGlyphLeft: x = margin; break;
    case blGlyphRight: x = w - margin - size.width(); break;
    case blGlyphTop: y = margin; break;
    case blGlyphBottom: y = h - margin - size.height(); break;
  }
  QRect where(rect.Left + x + offset, rect.Top + y + offset, size.width(), size.height());
  painter->setFont(font);
  // A disabled caption is drawn twice: a highlight copy 1 pixel down and right, then the shadow
  // colour on top.
  if (!Enabled()) {
    painter->setPen(host::ToQColor(clBtnHighlight));
    painter->drawText(where.translated(1, 1), flags, text);
    painter->setPen(host::ToQColor(clBtnShadow));
  } else {
    painter->setPen(host::ToQColor(Font()->Color()));
  }
  painter->drawText(where, flags, text);
}

void TSpeedButton::DescribeState(host::StateWriter& out) const {
  out.Bool("down", down_);
  out.Int("groupIndex", groupIndex_);
  out.Bool("allowAllUp", allowAllUp_);
  out.Bool("pressed", Pressed());
}

bool TSpeedButton::AutomationSet(const std::string& property, const std::string& value) {
  // Only "down" with a value that ParseBool accepts is handled here; anything else goes to the
  // base.
  auto down = host::ParseBool(value);
  if (property != "down" || !down) return TGraphicControl::AutomationSet(property, value);
  // The answer is whether Down equals the requested value after the simulated click.
  if (*down != down_) host::SimulateClick(this);
  return down_ == *down;
}

}  // namespace forms
