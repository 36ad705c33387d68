#pragma once
// The classic look of the original platform: Qt's "Windows" style and its standard colours.
namespace win::host {
void ApplyClassicLook();
// Underlined letters stay underlined, but Qt grabs no shortcut for them: the form library
// handles accelerators itself (Alt+letter and the letter alone, as the original platform does),
// and a second, toolkit shortcut would click a control twice.
void LeaveAcceleratorsToForms();
}
