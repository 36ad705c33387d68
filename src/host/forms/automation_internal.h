#pragma once
// Shared by the automation channel's files: how windows and controls are described and found.
#include <QJsonArray>
#include <QJsonObject>

#include <stdexcept>
#include <string>

#include "host/forms/form.h"
#include "host/win/gui/messagebox.h"

namespace forms::host {

// A request that cannot be carried out; its message becomes the error answer. Thrown only before
// anything has changed.
class RequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

QJsonObject DescribeForm(TCustomForm* form);
QJsonObject DescribeMessageBox(const win::host::MessageBoxInfo& box);
// A component of a form: name, class, tag, and for a control its parent, bounds, visibility,
// enabled state, caption and what its kind tells (DescribeState).
QJsonObject DescribeComponent(TComponent* component, int index);

// The form that "window" names (a form name, or a handle as a number or a string of digits).
TCustomForm* FindWindowOf(const QJsonObject& request);
// The component that "control" names on the form (a name, or "#N" in ownership order).
TComponent* FindComponentOf(TCustomForm* form, const QJsonObject& request);
TControl* FindControlOf(TCustomForm* form, const QJsonObject& request);

}  // namespace forms::host
