#include "host/forms/checkbox.h"

#include <QCheckBox>
#include <QSignalBlocker>

#include "host/forms/describe.h"
#include "host/forms/graphics.h"
#include "host/forms/strings.h"
#include "host/forms/whole_rect_click.h"

namespace forms {

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TWinControl(owner), box_(new host::WholeRectClick<QCheckBox>) {
  SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks));
  box_->setTristate(true);  // the control decides the next state; the peer only shows it
  ReplacePeer(box_);
  SetParentColor(true);
  SetTabStop(true);
  SetBounds(0, 0, 97, 17);
  // Qt has already moved its own state when it reports the click; Toggle sets the one that
  // counts and writes it back.
  QObject::connect(box_, &QCheckBox::clicked, &slots_, [this] {
    if (!Destroying()) win::host::Guarded([this] { Toggle(); });
  });
}

TCustomCheckBox::~TCustomCheckBox() = default;

void TCustomCheckBox::SetState(TCheckBoxState state) {
  if (state == state_) return;
  state_ = state;
  SyncPeer();
  Click();
}

void TCustomCheckBox::Toggle() {
  switch (state_) {
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
  SyncPeer();  // also when a handler refused the change by setting the old state again
}

void TCustomCheckBox::SyncPeer() {
  QSignalBlocker block(box_);
  box_->setCheckState(state_ == cbChecked ? Qt::Checked : state_ == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

void TCustomCheckBox::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  box_->setLayoutDirection(alignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

void TCustomCheckBox::TextChanged() { box_->setText(QString::fromStdString(GetText())); }

// Qt fills a button's background with the button role, so the control's colour (its parent's, on a
// coloured panel) goes there too.
void TCustomCheckBox::UpdatePeerColors() {
  TWinControl::UpdatePeerColors();
  QPalette palette = box_->palette();
  palette.setColor(QPalette::Button, host::ToQColor(Color()));
  box_->setPalette(palette);
}

bool TCustomCheckBox::DialogChar(WORD key) {
  if (!IsAccel(key, Caption()) || !CanFocus()) return false;
  SetFocus();
  Toggle();
  return true;
}

void TCustomCheckBox::DescribeState(host::StateWriter& out) const {
  out.Bool("checked", Checked());
  out.Int("state", state_);
}

bool TCustomCheckBox::AutomationSet(const std::string& property, const std::string& value) {
  auto checked = host::ParseBool(value);
  if (property != "checked" || !checked) return TWinControl::AutomationSet(property, value);
  if (*checked != Checked()) Toggle();
  return true;
}

}  // namespace forms
