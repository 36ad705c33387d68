#pragma once
// The mixer windows that the control window opens, one kind per window check box, and where each
// kind's window is made: a window joins the program by its factory line in window_kinds.cpp.
#include "host/forms/component.h"

namespace mixer {
class TMixerWindow;
}

namespace shell {

enum class TWindowKind { AnalogInputs, AnalogMonitors, AnalogOutputs, DigitalInputs, DigitalOutputs };

// Makes a window of a kind, owned by the control window; its creation handler has run when the
// factory returns (the window's ready flag tells whether it succeeded).
using TWindowFactory = mixer::TMixerWindow* (*)(forms::TComponent* owner);

// The kind's factory; null while the kind's window is not part of the program.
TWindowFactory WindowFactory(TWindowKind kind);

// The kind's program-wide reference (program_windows.h).
mixer::TMixerWindow*& WindowReference(TWindowKind kind);

// The analog input and input monitor windows serve each other; they find each other through
// their references. The control window links them when it is created.
void LinkInputWindows();

}  // namespace shell
