// The library's controls as Qt's accessibility sees them: one interface class for every peer that
// the library paints itself (forms, panels, speed buttons, the product's own controls), one for the
// controls without a widget (labels), both built from DescribeAccessible; Qt's own interfaces serve
// the native widgets. Message boxes read as alerts whose description is their text.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <map>
#include <unordered_map>

#include "host/forms/accessibility.h"
#include "host/forms/accessible_peer.h"
#include "host/forms/bevel.h"
#include "host/forms/button.h"
#include "host/forms/checkbox.h"
#include "host/forms/form.h"
#include "host/forms/groupbox.h"
#include "host/forms/host.h"
#include "host/forms/label.h"
#include "host/forms/pagecontrol.h"
#include "host/forms/panel.h"
#include "host/forms/peer.h"
#include "host/forms/radiobutton.h"
#include "host/forms/shape.h"
#include "host/forms/speedbutton.h"
#include "host/forms/wincontrol.h"
#include "host/win/gui/messages.h"

namespace forms::host {
namespace {

constexpr const char* kControlProperty = "zeltoControl";

// What the program gave for a control, beside it.
struct Given {
  std::string name;
  bool hidden = false;
  TAccessibleDescriber describe;
  TAccessibleSetter set;
};
std::unordered_map<const TControl*, Given>& GivenFor() {
  static std::unordered_map<const TControl*, Given> given;
  return given;
}
const Given* Find(const TControl* control) {
  auto found = GivenFor().find(control);
  return found == GivenFor().end() ? nullptr : &found->second;
}

// The caption as the control shows it: accelerator marks gone ("&&" is a plain '&'), characters
// of the "Symbol" font as drawn, blanks at either end trimmed.
std::string ShownCaption(const TControl* control, bool accelMarks) {
  std::string text;
  const std::string& caption = control->Caption();
  for (size_t i = 0; i < caption.size(); ++i) {
    if (accelMarks && caption[i] == '&' && i + 1 < caption.size()) ++i;
    text += caption[i];
  }
  return DisplayText(*control->Font(), text).trimmed().toStdString();
}

// Rules, brackets and other glyphs that carry no letter or digit are decoration.
bool ShowsLetterOrDigit(const std::string& text) {
  for (QChar c : QString::fromStdString(text)) {
    if (c.isLetterOrNumber()) return true;
  }
  return false;
}

void DescribeKind(const TControl* control, TAccessibleInfo& info) {
  if (auto* form = dynamic_cast<const TCustomForm*>(control)) {
    info.role = form->Modal() ? TAccessibleRole::Dialog : TAccessibleRole::Window;
    info.name = ShownCaption(control, false);
  } else if (auto* label = dynamic_cast<const TCustomLabel*>(control)) {
    info.role = TAccessibleRole::Label;
    info.name = ShownCaption(control, label->ShowAccelChar());
    info.hidden = !ShowsLetterOrDigit(info.name);
  } else if (auto* button = dynamic_cast<const TSpeedButton*>(control)) {
    info.checkable = button->GroupIndex() != 0;
    info.role = info.checkable ? TAccessibleRole::ToggleButton : TAccessibleRole::Button;
    info.checked = info.checkable && button->Down();
    info.pressed = info.checked || button->Pressed();
    info.pressable = true;
    info.name = ShownCaption(control, true);
  } else if (dynamic_cast<const TBevel*>(control) != nullptr || dynamic_cast<const TShape*>(control) != nullptr) {
    info.hidden = true;
  } else if (dynamic_cast<const TCustomGroupBox*>(control) != nullptr ||
             dynamic_cast<const TTabSheet*>(control) != nullptr) {
    info.name = ShownCaption(control, true);  // a group with its caption, a filler without one
  } else if (dynamic_cast<const TCustomPanel*>(control) != nullptr) {
    info.name = ShownCaption(control, true);  // a panel draws its caption
  }
}

QAccessible::Role QtRole(TAccessibleRole role) {
  switch (role) {
    case TAccessibleRole::Window: return QAccessible::Window;
    case TAccessibleRole::Dialog: return QAccessible::Dialog;
    case TAccessibleRole::Group: return QAccessible::Grouping;
    case TAccessibleRole::Label: return QAccessible::StaticText;
    case TAccessibleRole::Button: return QAccessible::Button;
    // Qt has no toggle button of its own: a checkable button is one.
    case TAccessibleRole::ToggleButton: return QAccessible::Button;
    case TAccessibleRole::Slider: return QAccessible::Slider;
    // Qt's nearest to a level bar (AT-SPI "progress bar": a value shown, not set).
    case TAccessibleRole::LevelIndicator: return QAccessible::ProgressBar;
    case TAccessibleRole::Filler: break;
  }
  return QAccessible::Client;  // AT-SPI "filler"
}

// What a control tells as its name, description, value and help.
QString TextOf(const TControl* c, QAccessible::Text t) {
  const TAccessibleInfo info = DescribeAccessible(c);
  switch (t) {
    case QAccessible::Name: return QString::fromStdString(info.name);
    case QAccessible::Description:
      // Qt's AT-SPI bridge passes a value on as a number only: the description carries its text.
      if (!info.description.empty()) return QString::fromStdString(info.description);
      return info.value ? QString::fromStdString(info.value->text) : QString();
    case QAccessible::Value: return info.value ? QString::fromStdString(info.value->text) : QString();
    case QAccessible::Help: return QString::fromStdString(c->Hint());
    default: return {};
  }
}

// The states a control's description and enabled state add to those of its kind.
void AddStates(const TControl* c, QAccessible::State& s) {
  const TAccessibleInfo info = DescribeAccessible(c);
  s.checkable = info.checkable;
  s.checked = info.checked;
  s.pressed = info.pressed;
  if (info.value && !info.value->settable) s.readOnly = true;
  if (!c->Enabled()) s.disabled = true;
}

QAccessibleInterface* InterfaceOf(TControl* control);

// A control without a widget of its own (a label) as assistive technology sees it: a leaf inside
// its parent's interface. Made when the parent is first asked for it; Qt's registry of interfaces
// owns it, and the control's end drops it (WindowlessInterfaces).
class WindowlessAccessible : public QAccessibleInterface {
 public:
  explicit WindowlessAccessible(TControl* control) : control_(control) {}
  void Detach() { control_ = nullptr; }

  bool isValid() const override { return control_ != nullptr && control_->Parent() != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    QAccessibleInterface* up = parent();
    return up != nullptr ? up->window() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    return isValid() ? InterfaceOf(control_->Parent()) : nullptr;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override { return isValid() ? TextOf(control_, t) : QString(); }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const TPoint origin = control_->ClientToScreen({0, 0});
    return {origin.X, origin.Y, control_->Width(), control_->Height()};
  }
  QAccessible::Role role() const override {
    return isValid() ? QtRole(DescribeAccessible(control_).role) : QAccessible::NoRole;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    QWidget* window = control_->Parent()->Peer();
    if (!control_->Showing() || window == nullptr || !window->isVisible()) s.invisible = true;
    AddStates(control_, s);
    return s;
  }

 private:
  TControl* control_;
};

// The interfaces made for windowless controls, by control, as ids in Qt's registry.
std::unordered_map<const TControl*, QAccessible::Id>& WindowlessInterfaces() {
  static std::unordered_map<const TControl*, QAccessible::Id> ids;
  return ids;
}

// The interface made for a windowless control, or null when none was made (or Qt has emptied its
// registry, as it does when the application ends).
QAccessibleInterface* MadeWindowlessInterface(const TControl* control) {
  auto found = WindowlessInterfaces().find(control);
  return found == WindowlessInterfaces().end() ? nullptr : QAccessible::accessibleInterface(found->second);
}

QAccessibleInterface* InterfaceOf(TControl* control) {
  if (!control->Windowless()) return QAccessible::queryAccessibleInterface(control->Peer());
  if (QAccessibleInterface* made = MadeWindowlessInterface(control)) return made;
  auto* made = new WindowlessAccessible(control);
  WindowlessInterfaces()[control] = QAccessible::registerAccessibleInterface(made);
  return made;
}

// Tells the platform's bridge of a change to a windowless control it may have seen.
void TellWindowless(const TControl* control, QAccessible::Event type) {
  if (!QAccessible::isActive()) return;
  if (QAccessibleInterface* iface = MadeWindowlessInterface(control)) {
    QAccessibleEvent event(iface, type);
    QAccessible::updateAccessibility(&event);
  }
}

class ControlAccessible;

// The interfaces whose controls assistive technology has looked at, with what it was told last.
struct Announced {
  std::string valueText;
  bool checked = false;
  bool pressed = false;
};
std::map<ControlAccessible*, Announced>& Watched() {
  static std::map<ControlAccessible*, Announced> watched;
  return watched;
}
void StartAnnouncing();

// QAccessibleWidget is its own action interface (focus); the press action joins it.
class ControlAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit ControlAccessible(QWidget* widget) : QAccessibleWidget(widget) {
    if (TControl* c = Control()) Watched()[this] = Snapshot(DescribeAccessible(c));
    StartAnnouncing();
  }
  ~ControlAccessible() override { Watched().erase(this); }

  TControl* Control() const { return ControlOfPeer(widget()); }
  static Announced Snapshot(const TAccessibleInfo& info) {
    return {info.value ? info.value->text : std::string(), info.checked, info.pressed};
  }

  bool isValid() const override { return QAccessibleWidget::isValid() && Control() != nullptr; }

  void* interface_cast(QAccessible::InterfaceType type) override {
    TControl* c = Control();
    if (c == nullptr) return QAccessibleWidget::interface_cast(type);
    const TAccessibleInfo info = DescribeAccessible(c);
    if (type == QAccessible::ValueInterface && info.value) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::Role role() const override {
    TControl* c = Control();
    return c == nullptr ? QAccessible::Client : QtRole(DescribeAccessible(c).role);
  }

  QString text(QAccessible::Text t) const override {
    TControl* c = Control();
    return c == nullptr ? QString() : TextOf(c, t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (TControl* c = Control()) AddStates(c, s);
    return s;
  }

  int childCount() const override { return static_cast<int>(Children().size()); }
  QAccessibleInterface* child(int index) const override {
    const std::vector<Child> children = Children();
    if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
    return children[static_cast<size_t>(index)].Interface();
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    const std::vector<Child> children = Children();
    for (size_t i = 0; i < children.size(); ++i) {
      if (children[i].Is(child)) return static_cast<int>(i);
    }
    return -1;
  }

  // Value.
  QVariant currentValue() const override { return Value().current; }
  void setCurrentValue(const QVariant& value) override {
    TControl* c = Control();
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (c == nullptr || !ok || !std::isfinite(v)) return;
    // Dispatched as a user's input is: a raising handler is reported, never thrown into Qt.
    const Given* given = Find(c);
    if (given == nullptr || !given->set) return;
    TAccessibleSetter set = given->set;  // the handler may replace what was given
    win::host::Guarded([&] { set(v); });
  }
  QVariant maximumValue() const override { return Value().maximum; }
  QVariant minimumValue() const override { return Value().minimum; }
  QVariant minimumStepSize() const override { return Value().step; }

  // Action.
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    TControl* c = Control();
    if (c != nullptr && DescribeAccessible(c).pressable) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& action) override {
    TControl* c = Control();
    if (c == nullptr || action != pressAction()) {
      QAccessibleWidget::doAction(action);
      return;
    }
    // As a user's click: a disabled or hidden control takes none.
    if (DescribeAccessible(c).pressable && c->Enabled() && c->Showing()) SimulateClick(c);
  }

 private:
  TAccessibleValue Value() const {
    TControl* c = Control();
    if (c == nullptr) return {};
    return DescribeAccessible(c).value.value_or(TAccessibleValue{});
  }

  // A listed control, or a widget inside that stands for no control (a page control's tab bar).
  // Interfaces are made only for the one asked for.
  struct Child {
    TControl* control = nullptr;
    QWidget* widget = nullptr;
    QAccessibleInterface* Interface() const {
      return control != nullptr ? InterfaceOf(control) : QAccessible::queryAccessibleInterface(widget);
    }
    bool Is(const QAccessibleInterface* iface) const {
      if (control != nullptr && control->Windowless()) return MadeWindowlessInterface(control) == iface;
      const QWidget* own = control != nullptr ? control->Peer() : widget;
      return own != nullptr && own == iface->object();
    }
  };
  std::vector<Child> Children() const {
    std::vector<Child> out;
    TControl* c = Control();
    if (c == nullptr) return out;
    for (TControl* child : AccessibleChildren(c)) out.push_back({child, nullptr});
    if (DescribeAccessible(c).leaf) return out;
    for (QObject* o : widget()->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      if (w != nullptr && !w->isWindow() && !w->isHidden() && ControlOfPeer(w) == nullptr) out.push_back({nullptr, w});
    }
    return out;
  }
};

// A message box is an alert whose description is its text, so that a screen reader reads it
// when it comes up.
class MessageBoxAccessible : public QAccessibleWidget {
 public:
  explicit MessageBoxAccessible(QMessageBox* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}
  QString text(QAccessible::Text t) const override {
    auto* box = static_cast<QMessageBox*>(widget());
    if (t == QAccessible::Name) return box->windowTitle();
    if (t == QAccessible::Description) return box->text();
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  if (className == QLatin1String("QMessageBox")) return new MessageBoxAccessible(static_cast<QMessageBox*>(widget));
  // Only the peers the library paints itself; Qt describes the native controls.
  if (dynamic_cast<Peer*>(widget) != nullptr && ControlOfPeer(widget) != nullptr) return new ControlAccessible(widget);
  return nullptr;
}

QTimer* AnnounceTimer() {
  static QPointer<QTimer> timer;
  if (timer.isNull()) {
    timer = new QTimer(QCoreApplication::instance());  // goes with the application
    timer->setInterval(250);
    QObject::connect(timer, &QTimer::timeout, [] { AnnounceAccessibleChanges(); });
  }
  return timer;
}

std::map<int, TAccessibleListener>& Listeners() {
  static std::map<int, TAccessibleListener> listeners;
  return listeners;
}

// Someone listens: the platform's bridge to assistive technology is on, or a listener inside the
// program was added.
bool Listening() { return QAccessible::isActive() || !Listeners().empty(); }

void Tell(TControl* control, TAccessibleChange change) {
  // A listener may add or remove listeners: those there when the telling began are told, each
  // only while it still listens.
  std::vector<std::pair<int, TAccessibleListener>> listeners(Listeners().begin(), Listeners().end());
  for (auto& [id, listener] : listeners) {
    if (Listeners().count(id) != 0) listener(control, change);
  }
}

void StartAnnouncing() {
  if (Listening() && !Watched().empty() && !AnnounceTimer()->isActive()) AnnounceTimer()->start();
}

// Assistive technology came (or went): announcing follows.
class ActivationWatch : public QAccessible::ActivationObserver {
 public:
  void accessibilityActiveChanged(bool active) override {
    if (active) {
      StartAnnouncing();
    } else {
      AnnounceTimer()->stop();
    }
  }
};

}  // namespace

// The library's own peers keep their control in a member; a native widget that stands for a control
// (a button, a check box, an edit field) carries it as a dynamic property.
void MarkPeer(QWidget* peer, TControl* control) {
  if (peer == nullptr) return;
  if (auto* own = dynamic_cast<Peer*>(peer)) {
    own->Mark(control);
    return;
  }
  peer->setProperty(kControlProperty, QVariant::fromValue(reinterpret_cast<quintptr>(control)));
}

TControl* ControlOfPeer(const QWidget* widget) {
  if (widget == nullptr) return nullptr;
  if (auto* own = dynamic_cast<const Peer*>(widget)) return own->Marked();
  return reinterpret_cast<TControl*>(widget->property(kControlProperty).value<quintptr>());
}

namespace {
// Qt's own descriptions of the native controls take the name from their widget; the library's
// own peers are read from what was given here. Only a native widget is told, and only of a new
// name: telling a widget makes Qt build its description at once, listener or not.
void NameNativePeer(TControl* control, const std::string& name) {
  QWidget* peer = control->Peer();
  if (peer == nullptr) return;  // windowless: part of its parent's picture
  const QString text = QString::fromStdString(name);
  if (dynamic_cast<Peer*>(peer) == nullptr && peer->accessibleName() != text) peer->setAccessibleName(text);
}
}  // namespace

void SetAccessibleName(TControl* control, const std::string& name) {
  GivenFor()[control].name = name;
  CaptionChanged(control);
}

void CaptionChanged(TControl* control) {
  const Given* given = Find(control);
  if (given != nullptr && !given->name.empty()) {
    NameNativePeer(control, given->name);
    return;
  }
  const bool captioned = dynamic_cast<TButton*>(control) != nullptr ||
                         dynamic_cast<TCustomCheckBox*>(control) != nullptr ||
                         dynamic_cast<TRadioButton*>(control) != nullptr;
  if (captioned) NameNativePeer(control, ShownCaption(control, true));
}

std::string AccessibleName(const TControl* control) {
  const Given* given = Find(control);
  return given == nullptr ? std::string() : given->name;
}

void SetAccessibleHidden(TControl* control, bool hidden) { GivenFor()[control].hidden = hidden; }

void SetAccessibleDescriber(TControl* control, TAccessibleDescriber describe, TAccessibleSetter set) {
  Given& given = GivenFor()[control];
  given.describe = std::move(describe);
  given.set = std::move(set);
}

void ForgetAccessible(const TControl* control) {
  GivenFor().erase(control);
  auto found = WindowlessInterfaces().find(control);
  if (found == WindowlessInterfaces().end()) return;
  TellWindowless(control, QAccessible::ObjectDestroyed);
  const QAccessible::Id id = found->second;
  WindowlessInterfaces().erase(found);
  if (auto* iface = dynamic_cast<WindowlessAccessible*>(QAccessible::accessibleInterface(id))) {
    iface->Detach();
    QAccessible::deleteAccessibleInterface(id);
  }
}

void WindowlessShownChanged(const TControl* control) {
  TellWindowless(control, control->Showing() ? QAccessible::ObjectShow : QAccessible::ObjectHide);
}

TAccessibleInfo DescribeAccessible(const TControl* control) {
  TAccessibleInfo info;
  DescribeKind(control, info);
  if (const Given* given = Find(control)) {
    if (given->hidden) info.hidden = true;
    if (!given->name.empty()) info.name = given->name;
    if (given->describe) given->describe(info);
  }
  if (info.role == TAccessibleRole::Filler && !info.name.empty()) info.role = TAccessibleRole::Group;
  return info;
}

std::vector<TControl*> AccessibleChildren(const TControl* control) {
  std::vector<TControl*> out;
  auto* container = dynamic_cast<const TWinControl*>(control);
  if (container == nullptr || DescribeAccessible(control).leaf) return out;
  for (int i = 0; i < container->ControlCount(); ++i) {
    TControl* child = container->Controls(i);
    if (!DescribeAccessible(child).hidden) out.push_back(child);
  }
  return out;
}

void InstallAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(&Factory);
  // Never destroyed: Qt may tell it of the bridge's end at exit, after our own destructors have
  // run. Held here, so that it stays reachable for the life of the process (Qt drops its list of
  // observers at exit, and the leak checker would count the watch as lost).
  static ActivationWatch* const watch = new ActivationWatch;
  QAccessible::installActivationObserver(watch);
}

int AddAccessibleListener(TAccessibleListener listener) {
  static int next = 0;
  Listeners()[++next] = std::move(listener);
  StartAnnouncing();
  return next;
}

void RemoveAccessibleListener(int id) { Listeners().erase(id); }

void AnnounceAccessibleChanges() {
  if (!Listening()) {
    AnnounceTimer()->stop();
    return;
  }
  // Copied first: an event may make Qt create or drop interfaces.
  std::vector<ControlAccessible*> watched;
  for (auto& entry : Watched()) watched.push_back(entry.first);
  for (ControlAccessible* iface : watched) {
    auto found = Watched().find(iface);
    TControl* c = iface->Control();
    if (found == Watched().end() || c == nullptr) continue;
    const TAccessibleInfo info = DescribeAccessible(c);
    const Announced now = ControlAccessible::Snapshot(info);
    const Announced before = found->second;
    found->second = now;
    QWidget* w = c->Peer();
    if (info.value && now.valueText != before.valueText) {
      QAccessibleValueChangeEvent event(w, info.value->current);
      QAccessible::updateAccessibility(&event);
      Tell(c, TAccessibleChange::Value);
    }
    if (now.checked != before.checked || now.pressed != before.pressed) {
      QAccessible::State changed;
      changed.checked = now.checked != before.checked;
      changed.pressed = now.pressed != before.pressed;
      QAccessibleStateChangeEvent event(w, changed);
      QAccessible::updateAccessibility(&event);
      Tell(c, TAccessibleChange::State);
    }
  }
}

}  // namespace forms::host
