#pragma once
// Host-internal: which control a Qt widget stands for, so that the accessibility factory and the
// descriptions can go from Qt's widgets to the library's controls.
#include "host/forms/accessibility.h"

class QWidget;

namespace forms {
class TControl;
}

namespace forms::host {

// Records (or, with null, forgets) the control that a peer widget stands for.
void MarkPeer(QWidget* peer, TControl* control);
// The control whose peer the widget is, or null.
TControl* ControlOfPeer(const QWidget* widget);
// A caption changed, or the control took a native peer: the native widget reads the given name,
// or a native button, check box or radio button its caption as shown (Qt's own description would
// keep the blanks around it).
void CaptionChanged(TControl* control);
// A windowless control was shown or hidden: the platform's bridge hears of it if it has seen the
// control.
void WindowlessShownChanged(const TControl* control);

}  // namespace forms::host
