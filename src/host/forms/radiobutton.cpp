#include "host/forms/radiobutton.h"

#include <QRadioButton>
#include <QSignalBlocker>

#include "host/forms/describe.h"
#include "host/forms/graphics.h"
#include "host/forms/strings.h"
#include "host/forms/whole_rect_click.h"

namespace forms {

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner), radio_(new host::WholeRectClick<QRadioButton>) {
  SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks));
  // The control keeps its siblings exclusive itself, so that they run no OnClick.
  radio_->setAutoExclusive(false);
  ReplacePeer(radio_);
  SetParentColor(true);
  SetBounds(0, 0, 113, 17);
  QObject::connect(radio_, &QRadioButton::clicked, &slots_, [this] {
    if (Destroying()) return;
    win::host::Guarded([this] {
      SyncPeer();  // Qt unchecks a checked button on a click; the platform leaves it checked
      SetChecked(true);
    });
  });
}

TRadioButton::~TRadioButton() = default;

void TRadioButton::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  SetTabStop(checked);
  SyncPeer();
  if (!checked) return;
  TurnSiblingsOff();
  Click();
}

void TRadioButton::TurnSiblingsOff() {
  TWinControl* parent = Parent();
  if (parent == nullptr) return;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i));
    if (sibling != nullptr && sibling != this) sibling->SetChecked(false);
  }
}

void TRadioButton::SyncPeer() {
  QSignalBlocker block(radio_);
  radio_->setChecked(checked_);
}

void TRadioButton::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  radio_->setLayoutDirection(alignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

void TRadioButton::TextChanged() { radio_->setText(QString::fromStdString(GetText())); }

// Qt fills a button's background with the button role, so the control's colour (its parent's, on a
// coloured panel) goes there too.
void TRadioButton::UpdatePeerColors() {
  TWinControl::UpdatePeerColors();
  QPalette palette = radio_->palette();
  palette.setColor(QPalette::Button, host::ToQColor(Color()));
  radio_->setPalette(palette);
}

bool TRadioButton::DialogChar(WORD key) {
  if (!IsAccel(key, Caption()) || !CanFocus()) return false;
  SetFocus();
  SetChecked(true);
  return true;
}

void TRadioButton::DescribeState(host::StateWriter& out) const { out.Bool("checked", checked_); }

bool TRadioButton::AutomationSet(const std::string& property, const std::string& value) {
  auto checked = host::ParseBool(value);
  if (property != "checked" || !checked) return TWinControl::AutomationSet(property, value);
  if (!*checked) return checked_ == false;
  SetChecked(true);
  return true;
}

}  // namespace forms
