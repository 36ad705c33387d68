// What the automation channel tells about windows and controls, and how requests name them.
#include <QJsonValue>
#include <QWidget>

#include "host/forms/automation_internal.h"
#include "host/forms/describe.h"
#include "host/forms/host.h"

namespace forms::host {
namespace {

// Writes each value a control reports straight into the answer object under its own name, so a
// name that matches a key already set, such as "caption", replaces that key's value.
class JsonState : public StateWriter {
 public:
  explicit JsonState(QJsonObject& out) : out_(out) {}
  void Bool(const std::string& name, bool value) override { out_[Key(name)] = value; }
  void Int(const std::string& name, std::int64_t value) override { out_[Key(name)] = static_cast<qint64>(value); }
  void Text(const std::string& name, const std::string& value) override {
    out_[Key(name)] = QString::fromStdString(value);
  }
  void Texts(const std::string& name, const std::vector<std::string>& values) override {
    QJsonArray a;
    for (const auto& v : values) a.append(QString::fromStdString(v));
    out_[Key(name)] = a;
  }
  void Ints(const std::string& name, const std::vector<std::int64_t>& values) override {
    QJsonArray a;
    for (auto v : values) a.append(static_cast<qint64>(v));
    out_[Key(name)] = a;
  }

 private:
  static QString Key(const std::string& name) { return QString::fromStdString(name); }
  // A reference: the object must outlive the writer, as it does in DescribeComponent, where both
  // are locals.
  QJsonObject& out_;
};

QJsonObject Bounds(int left, int top, int width, int height) {
  return {{"left", left}, {"top", top}, {"width", width}, {"height", height}};
}

QString Text(const std::string& s) { return QString::fromStdString(s); }

// Any icon value not listed, zero included, is reported as "none".
const char* IconName(win::UINT icon) {
  switch (icon) {
    case win::MB_ICONHAND: return "error";
    case win::MB_ICONQUESTION: return "question";
    case win::MB_ICONEXCLAMATION: return "warning";
    case win::MB_ICONASTERISK: return "information";
    default: return "none";
  }
}

// An id outside these seven gives an empty string, so such a box's "default" is "".
const char* ButtonName(int id) {
  switch (id) {
    case win::IDOK: return "OK";
    case win::IDCANCEL: return "Cancel";
    case win::IDABORT: return "Abort";
    case win::IDRETRY: return "Retry";
    case win::IDIGNORE: return "Ignore";
    case win::IDYES: return "Yes";
    case win::IDNO: return "No";
    default: return "";
  }
}

// Every state other than minimized or maximized reads "normal".
const char* WindowStateName(TWindowState state) {
  switch (state) {
    case wsMinimized: return "minimized";
    case wsMaximized: return "maximized";
    default: return "normal";
  }
}

// Empty input is not all digits, so "" and a bare "#" are treated as names.
bool AllDigits(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s) {
    if (!c.isDigit()) return false;
  }
  return true;
}

// Renders the "window" value for an error message: a number as an integer, anything that is
// neither number nor string as "?".
std::string Shown(const QJsonValue& v) {
  if (v.isString()) return v.toString().toStdString();
  if (v.isDouble()) return std::to_string(v.toInteger());
  return "?";
}

// Above every window that is not topmost itself, by its style or by SetWindowPos(HWND_TOPMOST).
bool Topmost(TCustomForm* form) { return (form->Peer()->windowFlags() & Qt::WindowStaysOnTopHint) != 0; }

}  // namespace

// The handle goes out as a number, which FindWindowOf accepts back as "window".
QJsonObject DescribeForm(TCustomForm* form) {
  return {{"handle", static_cast<qint64>(form->Handle())},
          {"name", Text(form->Name())},
          {"class", form->ClassName()},
          {"caption", Text(form->Caption())},
          {"visible", form->Visible()},
          {"modal", form->Modal()},
          {"active", form->Active()},
          {"topmost", Topmost(form)},
          {"windowState", WindowStateName(form->WindowState())},
          {"bounds", Bounds(form->Left(), form->Top(), form->Width(), form->Height())},
          {"clientWidth", form->ClientWidth()},
          {"clientHeight", form->ClientHeight()}};
}

QJsonObject DescribeMessageBox(const win::host::MessageBoxInfo& box) {
  QJsonArray buttons;
  for (const auto& b : box.buttons) buttons.append(Text(b));
  return {{"class", "MessageBox"},
          {"id", box.id},
          {"owner", static_cast<qint64>(box.owner)},
          {"caption", Text(box.caption)},
          {"text", Text(box.text)},
          {"icon", IconName(box.icon)},
          {"buttons", buttons},
          {"default", ButtonName(box.defaultButton)},
          {"visible", true},
          {"modal", true}};
}

// `index` is the caller's position in the form's ownership order, the N that "#N" names.
QJsonObject DescribeComponent(TComponent* component, int index) {
  QJsonObject out{{"index", index},
                  {"name", Text(component->Name())},
                  {"class", component->ClassName()},
                  {"tag", static_cast<qint64>(component->Tag())}};
  auto* control = dynamic_cast<TControl*>(component);
  // A component that is not a control stops at the four common keys.
  if (control == nullptr) return out;
  TWinControl* parent = control->Parent();
  // A control without a parent gets a JSON null here, not a missing key.
  out["parent"] = parent != nullptr ? QJsonValue(Text(parent->Name())) : QJsonValue();
  out["bounds"] = Bounds(control->Left(), control->Top(), control->Width(), control->Height());
  out["visible"] = control->Visible();
  out["showing"] = control->Showing();
  out["enabled"] = control->Enabled();
  out["caption"] = Text(control->Caption());
  // Only windowed controls carry a handle.
  if (auto* windowed = dynamic_cast<TWinControl*>(control)) out["handle"] = static_cast<qint64>(windowed->Handle());
  // Runs last, so what the control's kind reports can override the keys set above.
  JsonState state(out);
  control->DescribeState(state);
  return out;
}

// A number is a handle, and so is a string of digits, which means a form whose name is all digits
// cannot be found by its name. Any other string is a name, and a missing or other-typed value
// fails.
TCustomForm* FindWindowOf(const QJsonObject& request) {
  QJsonValue w = request.value("window");
  TCustomForm* form = nullptr;
  if (w.isDouble()) {
    form = FindForm(static_cast<win::HWND>(w.toInteger()));
  } else if (w.isString() && AllDigits(w.toString())) {
    form = FindForm(static_cast<win::HWND>(w.toString().toULongLong()));
  } else if (w.isString()) {
    form = FindForm(w.toString().toStdString());
  } else {
    throw RequestError("no window given");
  }
  // For example, {"window":"Main"} with no such form answers "no such window: Main".
  if (form == nullptr) throw RequestError("no such window: " + Shown(w));
  return form;
}

TComponent* FindComponentOf(TCustomForm* form, const QJsonObject& request) {
  QJsonValue c = request.value("control");
  if (!c.isString() || c.toString().isEmpty()) throw RequestError("no control given");
  QString name = c.toString();
  TComponent* found = nullptr;
  // "#3" on a form with three components fails the `index < ComponentCount()` check and ends as
  // "no such control: #3". A digit run too long for an int makes `ok` false, and "#a" is looked up
  // as a plain name.
  if (name.startsWith('#') && AllDigits(name.mid(1))) {
    bool ok = false;
    int index = name.mid(1).toInt(&ok);
    if (ok && index < form->ComponentCount()) found = form->Components(index);
  } else {
    found = form->FindComponent(name.toStdString());
  }
  if (found == nullptr) throw RequestError("no such control: " + name.toStdString());
  return found;
}

TControl* FindControlOf(TCustomForm* form, const QJsonObject& request) {
  TComponent* component = FindComponentOf(form, request);
  auto* control = dynamic_cast<TControl*>(component);
  // The "controls" operation lists non-control components, but any operation that needs a control
  // refuses them here.
  if (control == nullptr) throw RequestError(component->Name() + " is not a control");
  return control;
}

}  // namespace forms::host
