#pragma once
// How a control presents itself to assistive technology (screen readers, voice control,
// inspectors), which reaches the program through Qt's accessibility (AT-SPI on Linux).
//
// The library describes every control by its kind: a form is a window named by its caption, a
// label static text, a speed button a button (a toggle button when it has a group index) with
// the press action, bevels and shapes are decoration and not listed, a container without a name
// only holds the controls in it. A control class adds what only it knows with a describer (a
// fader its value and the value's text); the window that knows a control's channel and function
// gives it a name. The standard controls with a Qt widget of their own (check box, radio button,
// button, edit, list, combo box) are described by Qt, with the name given here when there is one.
//
// What is given here is kept beside the control, not in it, and dropped when the control goes.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace forms {

class TControl;

enum class TAccessibleRole {
  Filler,          // a container that only holds other controls (no name needed)
  Window,          // a form
  Dialog,          // a form shown modally
  Group,           // a container with a name (a group box, a section)
  Label,           // static text
  Button,          // a push button
  ToggleButton,    // a button that stays down (checkable; checked and pressed while down)
  Slider,          // a value the user sets
  LevelIndicator,  // a value the program shows (a level meter)
};

// A value on a numeric range, with the text a person reads ("-10 dB").
struct TAccessibleValue {
  double current = 0;
  double minimum = 0;
  double maximum = 0;
  double step = 0;  // the smallest change that means something (0: any)
  std::string text;
  bool settable = false;  // assistive technology may set it (TControl::SetAccessibleValue)
};

struct TAccessibleInfo {
  TAccessibleRole role = TAccessibleRole::Filler;
  std::string name;
  std::string description;
  bool hidden = false;     // not listed at all (decoration, a part of another control)
  bool leaf = false;       // the controls inside it are parts of it, not listed
  bool checkable = false;  // stays down or checked when pressed
  bool checked = false;
  bool pressed = false;
  bool pressable = false;  // offers the press action: a click at its centre, as a user's
  std::optional<TAccessibleValue> value;
};

namespace host {

// The name assistive technology gives the control; empty: the caption as shown.
void SetAccessibleName(TControl* control, const std::string& name);
std::string AccessibleName(const TControl* control);
// Decoration, or a part of another control: not listed.
void SetAccessibleHidden(TControl* control, bool hidden);
// What a control class adds to the description of its kind, and how it takes a value set by
// assistive technology (applied as the user's own change would be; false: not taken). Replaces
// what was given before.
using TAccessibleDescriber = std::function<void(TAccessibleInfo& info)>;
using TAccessibleSetter = std::function<bool(double value)>;
void SetAccessibleDescriber(TControl* control, TAccessibleDescriber describe, TAccessibleSetter set = {});
// Drops what was given for the control (its destructor calls it).
void ForgetAccessible(const TControl* control);

// The description of a control as assistive technology gets it: the kind's, then the control's
// own additions. A control's displayed caption becomes its name (accelerator marks removed,
// blanks trimmed, characters of the "Symbol" font as shown) unless it was given a name.
TAccessibleInfo DescribeAccessible(const TControl* control);
// The controls that assistive technology lists inside `control`, in control order: hidden ones
// left out, the insides of a leaf too.
std::vector<TControl*> AccessibleChildren(const TControl* control);
// Makes Qt describe the library's controls through DescribeAccessible. Idempotent; every control
// calls it when it is created.
void InstallAccessibility();
// Compares the value and the pressed and checked states of every control that assistive
// technology has looked at with what it was told last, and tells it of the changes: one event per
// control and change, to Qt's accessibility (which passes it to the platform's bridge) and to the
// listeners inside the program. Runs four times a second while someone listens (so a level meter
// announces at most four levels a second, however often its lamps switch) and not at all
// otherwise; tests call it directly.
void AnnounceAccessibleChanges();
// A listener inside the program (an inspector, a test): told of every announced change. While one
// is added, changes are announced as while the platform's bridge is on.
enum class TAccessibleChange { Value, State };
using TAccessibleListener = std::function<void(TControl* control, TAccessibleChange change)>;
int AddAccessibleListener(TAccessibleListener listener);
void RemoveAccessibleListener(int id);

}  // namespace host
}  // namespace forms
