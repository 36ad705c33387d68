// The automation channel's operations. Each checks its request completely before it acts, so a
// request that fails changes nothing. Input goes through the controls' peers as a user's would,
// so handlers run, and their exceptions are reported, as for real input.
//
//   {"op":"windows"}                                  forms and open message boxes
//   {"op":"controls","window":W}                      components in ownership order
//   {"op":"click","window":W,"control":C}             a left click at the control's centre
//   {"op":"set","window":W,"control":C,"property":P,"value":V}   a user's change
//   {"op":"drag","window":W,"control":C,"dx":0,"dy":N[,"x":X,"y":Y]}  press, move, release
//   {"op":"key","window":W[,"control":C],"key":K[,"shift":["Shift","Ctrl","Alt"]]}
//   {"op":"close","window":W}                         the title bar's close button
//   {"op":"move","window":W,"left":X,"top":Y[,"width":W,"height":H]}  the title bar (and border)
//                                                     dragged: the window moves (and is sized)
//   {"op":"sysmenu","window":W}                       the system menu's entries
//   {"op":"syscommand","window":W,"id":N}             chooses a system menu entry
//   {"op":"tray"[,"event":E][,"window":W,"id":N]}     lists the icons, where they show, the tip
//                                                     shown at the moment and the display
//                                                     platform, or
//                                                     clicks one (E: click, dblclick, rclick,
//                                                     rdblclick, mclick, move)
//   {"op":"answer","button":"Yes"}                    answers the topmost message box
//   {"op":"activate","active":B[,"window":W]}         the program gains or loses the focus
//   {"op":"screenshot","window":W,"path":P}           the form's client area as a PNG file
//   {"op":"screenshot","screen":true,"path":P}        the whole display
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QGuiApplication>
#include <QWidget>
#include <QJsonDocument>
#include <QScreen>
#include <QToolTip>
#include <QJsonValue>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <map>

#include "host/forms/automation.h"
#include "host/forms/automation_internal.h"
#include "host/forms/host.h"
#include "host/win/gui/notifyicon.h"
#include "host/win/gui/sysmenu.h"

namespace forms::host {
namespace {

using Op = QJsonObject (*)(const QJsonObject&);

QJsonObject Ok() { return {{"ok", true}}; }

QString Text(const std::string& s) { return QString::fromStdString(s); }

// Windows take no input from the user while a message box is open, or while a modal form is up
// and they are not it (the platform disables them).
void RequireInput(TCustomForm* form) {
  if (!win::host::OpenMessageBoxes().empty()) throw RequestError("a message box is open");
  for (TCustomForm* f : TopLevelForms()) {
    if (f != form && f->Modal() && !form->Modal()) throw RequestError("window " + f->Name() + " is modal");
  }
  if (!form->Visible()) throw RequestError("window " + form->Name() + " is not visible");
}

// A user reaches only a control that shows and is enabled, its parents included.
void RequireReachable(TControl* control) {
  RequireInput(GetParentForm(control) != nullptr ? GetParentForm(control) : dynamic_cast<TCustomForm*>(control));
  if (!control->Showing()) throw RequestError(control->Name() + " is not showing");
  for (TControl* c = control; c != nullptr; c = c->Parent()) {
    if (!c->Enabled()) throw RequestError(control->Name() + " is not enabled");
  }
}

// The control that has the focus within the form (the one the window system gives keys to), or
// the form itself.
TControl* FocusedControlOf(TCustomForm* form) {
  QWidget* focus = form->Peer()->focusWidget();
  std::function<TControl*(TWinControl*)> find = [&](TWinControl* parent) -> TControl* {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      auto* child = dynamic_cast<TWinControl*>(parent->Controls(i));
      if (child == nullptr) continue;
      if (child->Peer() == focus) return child;
      if (TControl* inner = find(child)) return inner;
    }
    return nullptr;
  };
  TControl* focused = focus != nullptr ? find(form) : nullptr;
  return focused != nullptr ? focused : form;
}

int IntOf(const QJsonObject& request, const char* key, int fallback) {
  QJsonValue v = request.value(key);
  if (v.isUndefined()) return fallback;
  if (!v.isDouble()) throw RequestError(std::string(key) + " must be a number");
  return v.toInt();
}

QJsonObject Windows(const QJsonObject&) {
  QJsonArray list;
  for (TCustomForm* f : TopLevelForms()) list.append(DescribeForm(f));
  for (const auto& box : win::host::OpenMessageBoxes()) list.append(DescribeMessageBox(box));
  return {{"ok", true}, {"windows", list}};
}

QJsonObject Controls(const QJsonObject& request) {
  TCustomForm* form = FindWindowOf(request);
  QJsonArray list;
  for (int i = 0; i < form->ComponentCount(); ++i) list.append(DescribeComponent(form->Components(i), i));
  return {{"ok", true}, {"window", static_cast<qint64>(form->Handle())}, {"controls", list}};
}

QJsonObject Click(const QJsonObject& request) {
  TControl* control = FindControlOf(FindWindowOf(request), request);
  RequireReachable(control);
  SimulateClick(control);
  return Ok();
}

QJsonObject Set(const QJsonObject& request) {
  TControl* control = FindControlOf(FindWindowOf(request), request);
  QJsonValue property = request.value("property");
  if (!property.isString()) throw RequestError("no property given");
  QJsonValue v = request.value("value");
  std::string value;
  if (v.isString()) {
    value = v.toString().toStdString();
  } else if (v.isDouble()) {
    value = std::to_string(v.toInteger());
  } else if (v.isBool()) {
    value = v.toBool() ? "true" : "false";
  } else {
    throw RequestError("no value given");
  }
  RequireReachable(control);
  bool taken = false;
  win::host::Guarded([&] { taken = control->AutomationSet(property.toString().toStdString(), value); });
  if (!taken) throw RequestError("cannot set " + property.toString().toStdString() + " of " + control->Name() + " to " + value);
  return Ok();
}

QJsonObject Drag(const QJsonObject& request) {
  TControl* control = FindControlOf(FindWindowOf(request), request);
  int x = IntOf(request, "x", control->ClientWidth() / 2);
  int y = IntOf(request, "y", control->ClientHeight() / 2);
  // A distance beyond any screen is a drag to the end: clamped, so the steps cannot overflow.
  constexpr int kFarBeyondAnyScreen = 1 << 20;
  x = std::clamp(x, -kFarBeyondAnyScreen, kFarBeyondAnyScreen);
  y = std::clamp(y, -kFarBeyondAnyScreen, kFarBeyondAnyScreen);
  const int dx = std::clamp(IntOf(request, "dx", 0), -kFarBeyondAnyScreen, kFarBeyondAnyScreen);
  const int dy = std::clamp(IntOf(request, "dy", 0), -kFarBeyondAnyScreen, kFarBeyondAnyScreen);
  RequireReachable(control);
  // A control that takes the mouse in a part beside it (a fader's knob) drags that part itself.
  bool taken = false;
  win::host::Guarded([&] { taken = control->AutomationSet("drag", std::to_string(dy)); });
  if (taken) return Ok();
  SimulateMouse(control, MouseAction::Press, mbLeft, x, y);
  // In steps, as a hand moves, so a control that follows the mouse sees the way in between.
  constexpr int kSteps = 4;
  for (int i = 1; i <= kSteps; ++i) {
    SimulateMouse(control, MouseAction::Move, mbLeft, x + dx * i / kSteps, y + dy * i / kSteps, ssLeft);
  }
  SimulateMouse(control, MouseAction::Release, mbLeft, x + dx, y + dy);
  return Ok();
}

WORD KeyOf(const QJsonValue& key) {
  if (key.isDouble()) {
    int code = key.toInt();
    if (code <= 0 || code > 0xFE) throw RequestError("no such key: " + std::to_string(code));
    return static_cast<WORD>(code);
  }
  if (!key.isString()) throw RequestError("no key given");
  std::string name = key.toString().toStdString();
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    return static_cast<WORD>(std::toupper(static_cast<unsigned char>(name[0])));
  }
  static const std::map<std::string, WORD> names = {
      {"backspace", win::VK_BACK}, {"tab", win::VK_TAB},     {"enter", win::VK_RETURN},  {"return", win::VK_RETURN},
      {"escape", win::VK_ESCAPE},  {"esc", win::VK_ESCAPE},  {"space", win::VK_SPACE},   {"pageup", win::VK_PRIOR},
      {"pagedown", win::VK_NEXT},  {"end", win::VK_END},     {"home", win::VK_HOME},     {"left", win::VK_LEFT},
      {"up", win::VK_UP},          {"right", win::VK_RIGHT}, {"down", win::VK_DOWN},     {"insert", win::VK_INSERT},
      {"delete", win::VK_DELETE},  {"del", win::VK_DELETE},  {"f1", win::VK_F1},         {"f10", win::VK_F10},
      {"f12", win::VK_F12}};
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (auto it = names.find(lower); it != names.end()) return it->second;
  if (lower.size() >= 2 && lower[0] == 'f' && lower.find_first_not_of("0123456789", 1) == std::string::npos) {
    int n = std::stoi(lower.substr(1));
    if (n >= 1 && n <= 12) return static_cast<WORD>(win::VK_F1 + n - 1);
  }
  throw RequestError("no such key: " + name);
}

TShiftState ShiftOf(const QJsonValue& shift) {
  if (shift.isUndefined()) return 0;
  if (!shift.isArray()) throw RequestError("shift must be a list");
  TShiftState state = 0;
  for (const QJsonValue& v : shift.toArray()) {
    QString s = v.toString().toLower();
    if (s == "shift") {
      state |= ssShift;
    } else if (s == "ctrl" || s == "control") {
      state |= ssCtrl;
    } else if (s == "alt") {
      state |= ssAlt;
    } else {
      throw RequestError("no such shift key: " + v.toString().toStdString());
    }
  }
  return state;
}

QJsonObject Key(const QJsonObject& request) {
  TCustomForm* form = FindWindowOf(request);
  TControl* target = request.contains("control") ? FindControlOf(form, request) : FocusedControlOf(form);
  WORD key = KeyOf(request.value("key"));
  TShiftState shift = ShiftOf(request.value("shift"));
  RequireReachable(target);
  SimulateKey(target, key, shift);
  return Ok();
}

QJsonObject Close(const QJsonObject& request) {
  TCustomForm* form = FindWindowOf(request);
  RequireInput(form);
  SimulateClose(form);
  return Ok();
}

// As a user drags the title bar (and, with width or height, the border): the form learns its new
// place and size, the size within the window's limits as every size change is.
QJsonObject Move(const QJsonObject& request) {
  TCustomForm* form = FindWindowOf(request);
  if (!request.value("left").isDouble() || !request.value("top").isDouble()) throw RequestError("left and top must be numbers");
  const int left = IntOf(request, "left", 0);
  const int top = IntOf(request, "top", 0);
  const int width = IntOf(request, "width", form->Width());
  const int height = IntOf(request, "height", form->Height());
  if (width <= 0 || height <= 0) throw RequestError("width and height must be positive");
  RequireInput(form);
  win::host::Guarded([&] { form->SetBounds(left, top, width, height); });
  return Ok();
}

QJsonObject SysMenu(const QJsonObject& request) {
  TCustomForm* form = FindWindowOf(request);
  QJsonArray entries;
  for (const auto& e : win::host::SystemMenuEntries(form->Handle())) {
    if (e.separator) {
      entries.append(QJsonObject{{"separator", true}});
      continue;
    }
    entries.append(QJsonObject{{"id", static_cast<qint64>(e.id)},
                               {"text", Text(e.text)},
                               {"checked", e.checked},
                               {"grayed", e.grayed}});
  }
  return {{"ok", true}, {"entries", entries}};
}

QJsonObject SysCommand(const QJsonObject& request) {
  TCustomForm* form = FindWindowOf(request);
  QJsonValue id = request.value("id");
  if (!id.isDouble()) throw RequestError("no entry id given");
  RequireInput(form);
  if (!ChooseSystemMenuEntry(form, static_cast<win::UINT>(id.toInteger()))) {
    throw RequestError("the system menu has no enabled entry " + std::to_string(id.toInteger()));
  }
  return Ok();
}

QJsonObject Tray(const QJsonObject& request) {
  auto icons = win::host::NotifyIcons();
  QJsonValue event = request.value("event");
  if (event.isUndefined()) {
    QJsonArray list;
    for (const auto& i : icons) {
      list.append(QJsonObject{{"window", static_cast<qint64>(i.window)},
                              {"id", static_cast<qint64>(i.id)},
                              {"callbackMessage", static_cast<qint64>(i.callbackMessage)},
                              {"hasIcon", i.icon != 0},
                              {"tip", Text(i.tip)},
                              {"statusNotifierService",
                               QString::fromStdString(win::host::StatusNotifierServiceOf(i.window, i.id))}});
    }
    const char* area = "headless";
    if (win::host::CurrentNotifyArea() == win::host::NotifyArea::StatusNotifier) area = "statusnotifier";
    if (win::host::CurrentNotifyArea() == win::host::NotifyArea::Tray) area = "tray";
    if (win::host::CurrentNotifyArea() == win::host::NotifyArea::Window) area = "window";
    // The tip the desktop shows at the moment (over a tray icon the pointer rests on), if any.
    const QString shownTip = QToolTip::isVisible() ? QToolTip::text() : QString();
    return {{"ok", true},      {"area", area},          {"icons", list},
            {"shownTip", shownTip}, {"platform", QGuiApplication::platformName()}};
  }
  static const std::map<QString, win::host::IconGesture> gestures = {
      {"click", win::host::IconGesture::Click},
      {"dblclick", win::host::IconGesture::DoubleClick},
      {"rclick", win::host::IconGesture::RightClick},
      {"rdblclick", win::host::IconGesture::RightDoubleClick},
      {"mclick", win::host::IconGesture::MiddleClick},
      {"move", win::host::IconGesture::Move}};
  auto gesture = gestures.find(event.toString());
  if (gesture == gestures.end()) throw RequestError("no such tray event: " + event.toString().toStdString());
  const win::host::NotifyIconInfo* icon = nullptr;
  if (request.contains("window")) {
    TCustomForm* form = FindWindowOf(request);
    win::UINT id = static_cast<win::UINT>(IntOf(request, "id", 0));
    for (const auto& i : icons) {
      if (i.window == form->Handle() && i.id == id) icon = &i;
    }
  } else if (!icons.empty()) {
    icon = &icons.front();
  }
  if (icon == nullptr) throw RequestError("no such notification icon");
  win::host::SendIconGesture(icon->window, icon->id, gesture->second);
  // The icon's messages are posted: let them be handled before answering, as they would be
  // before the user's next action.
  win::host::ProcessPendingMessages();
  return Ok();
}

QJsonObject Answer(const QJsonObject& request) {
  QJsonValue button = request.value("button");
  if (!button.isString()) throw RequestError("no button given");
  int id = win::host::ButtonIdFromName(button.toString().toStdString());
  if (id == 0) throw RequestError("no such button: " + button.toString().toStdString());
  if (win::host::OpenMessageBoxes().empty()) throw RequestError("no message box is open");
  if (!win::host::AnswerTopMessageBox(id)) {
    throw RequestError("the message box has no button " + button.toString().toStdString());
  }
  return Ok();
}

QJsonObject Activate(const QJsonObject& request) {
  QJsonValue active = request.value("active");
  if (!active.isUndefined() && !active.isBool()) throw RequestError("active must be true or false");
  bool on = active.isUndefined() || active.toBool();
  TCustomForm* form = request.contains("window") ? FindWindowOf(request) : nullptr;
  if (form != nullptr && on) ActivateForm(form);
  SetApplicationActive(on);
  return Ok();
}

// The picture replaces only a regular file, and whole: it goes to a temporary file beside the path
// and is renamed over it, so a link at the path is never followed (a typo cannot overwrite the
// file a link points to), a FIFO is never opened (nothing blocks) and a reader never sees half a
// picture.
void SavePicture(const QImage& image, const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    throw RequestError(path + " exists and is not a regular file");
  }
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw RequestError("cannot write " + path + ": " + std::strerror(errno));
  bool saved = false;
  {
    QFile file;
    saved = file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle) && image.save(&file, "PNG") &&
            file.flush();
  }
  saved = saved && ::fsync(fd) == 0;
  saved = ::close(fd) == 0 && saved;
  if (!saved || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    throw RequestError("cannot write " + path);
  }
}

QJsonObject Screenshot(const QJsonObject& request) {
  // With "screen":true the whole display as the window system shows it (frames, notification
  // area); headless that is an empty picture.
  bool screen = request.value("screen").toBool();
  TCustomForm* form = screen ? nullptr : FindWindowOf(request);
  QJsonValue path = request.value("path");
  if (!path.isString() || !path.toString().startsWith('/')) throw RequestError("path must be an absolute file name");
  QScreen* display = QGuiApplication::primaryScreen();
  if (screen && display == nullptr) throw RequestError("there is no screen");
  QImage image = screen ? display->grabWindow(0).toImage() : RenderForm(form);
  if (image.isNull()) throw RequestError("cannot write " + path.toString().toStdString());
  SavePicture(image, path.toString().toStdString());
  return {{"ok", true}, {"path", path}, {"width", image.width()}, {"height", image.height()}};
}

const std::map<QString, Op>& Operations() {
  static const std::map<QString, Op> ops = {
      {"windows", Windows}, {"controls", Controls},     {"click", Click},   {"set", Set},
      {"drag", Drag},       {"key", Key},               {"close", Close},   {"move", Move},    {"sysmenu", SysMenu},
      {"syscommand", SysCommand}, {"tray", Tray},       {"answer", Answer}, {"activate", Activate},
      {"screenshot", Screenshot}};
  return ops;
}

QJsonObject Failed(const std::string& message) { return {{"ok", false}, {"error", Text(message)}}; }

}  // namespace

QJsonObject HandleAutomationRequest(const QByteArray& line) {
  QJsonParseError parse{};
  QJsonDocument doc = QJsonDocument::fromJson(line, &parse);
  if (parse.error != QJsonParseError::NoError || !doc.isObject()) return Failed("request is not a JSON object");
  QJsonObject request = doc.object();
  QJsonValue name = request.value("op");
  if (!name.isString()) return Failed("no operation given");
  auto op = Operations().find(name.toString());
  if (op == Operations().end()) return Failed("unknown operation: " + name.toString().toStdString());
  try {
    return op->second(request);
  } catch (const std::exception& error) {
    return Failed(error.what());
  }
}

}  // namespace forms::host
