#pragma once
// The classic look of the original platform: Qt's "Windows" style and its standard colours.
namespace win::host {
void ApplyClassicLook();
}
