/*
 * Keeps the control's text and a QLineEdit peer in step both ways. Typing arrives through the
 * peer's textEdited signal and is stored with TControl::SetText. Text set by code reaches
 * TextChanged, which pushes it into the peer with signals blocked and runs Change in both cases.
 * MaxLength limits only what is typed.
 */
#include "host/forms/edit.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include "host/forms/describe.h"
#include "host/forms/item_peers.h"

namespace forms {

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner), edit_(new QLineEdit) {
  // Clicks and double clicks are taken off the style, so a press in the field does not run OnClick
  // or OnDblClick.
  SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks));
  ReplacePeer(edit_);
  SetTabStop(true);
  SetBounds(0, 0, 121, 21);
  // textEdited comes only from the user's editing, never from setText, so this path marks Modified
  // and the code path clears it.
  QObject::connect(edit_, &QLineEdit::textEdited, &slots_, [this](const QString& text) {
    // No handler runs for an edit that is being torn down.
    if (Destroying()) return;
    win::host::Guarded([&] {
      modified_ = true;
      TControl::SetText(text.toStdString());
    });
  });
}

TCustomEdit::~TCustomEdit() = default;

// Negative lengths are ignored, and so are unchanged ones.
void TCustomEdit::SetMaxLength(int length) {
  if (length == maxLength_ || length < 0) return;
  maxLength_ = length;
  // The peer's limit would also cut text set by code; keep the text and limit only typing.
  QString text = edit_->text();
  QSignalBlocker block(edit_);
  // The peer's limit never falls below the current text. With MaxLength 5 and 8 characters
  // present, the peer gets 8, so nothing is cut and nothing more can be typed.
  edit_->setMaxLength(length == 0 ? 32767 : std::max(length, static_cast<int>(text.size())));
}

void TCustomEdit::SetReadOnly(bool readOnly) {
  if (readOnly == readOnly_) return;
  readOnly_ = readOnly;
  edit_->setReadOnly(readOnly);
}

void TCustomEdit::SelectAll() { edit_->selectAll(); }

void TCustomEdit::Change() {
  if (OnChange && !Destroying()) OnChange(this);
}

void TCustomEdit::TextChanged() {
  // Typed text already equals the peer's, so only Change runs for it; a difference means the text
  // came from code.
  QString text = QString::fromStdString(GetText());
  if (edit_->text() != text) {
    // Text from code: the peer takes it whole, whatever MaxLength says.
    QSignalBlocker block(edit_);
    // The limit is raised before setText, which would otherwise cut the text: MaxLength 10 with 15
    // characters sets 15.
    if (maxLength_ > 0) edit_->setMaxLength(std::max(maxLength_, static_cast<int>(text.size())));
    edit_->setText(text);
    modified_ = false;
  }
  Change();
}

void TCustomEdit::UpdatePeerColors() {
  TWinControl::UpdatePeerColors();
  host::SetFieldColor(Peer(), Color());
}

void TCustomEdit::DescribeState(host::StateWriter& out) const { out.Text("text", GetText()); }

bool TCustomEdit::AutomationSet(const std::string& property, const std::string& value) {
  // Unlike code, the automation value is cut to MaxLength, as typing would be: "abcdef" with
  // MaxLength 4 stores "abcd".
  if (property != "text") return TWinControl::AutomationSet(property, value);
  // A read-only or disabled edit refuses, as it would refuse the user's typing.
  if (readOnly_ || !Enabled()) return false;
  modified_ = true;
  QString text = QString::fromStdString(value);
  TControl::SetText((maxLength_ > 0 ? text.left(maxLength_) : text).toStdString());
  return true;
}

}  // namespace forms
