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
// A caption changed: a native button, check box or radio button without a given name reads it as
// shown (Qt's own description would keep the blanks around it).
void CaptionChanged(TControl* control);

}  // namespace forms::host
