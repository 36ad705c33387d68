/*
 * Maps each enumerated window kind to a factory that makes its mixer window from an owner, and to
 * the program-wide reference that holds the window. It also points the mixer module's analog-input
 * and monitor accessors at those references.
 */
#include "shell/window_kinds.h"

#include "mixer/frm_analog_inp.h"
#include "mixer/frm_dig_inp.h"
#include "mixer/frm_dig_out.h"
#include "mixer/frm_mon.h"
#include "mixer/frm_wave_level.h"
#include "mixer/input_windows.h"
#include "shell/program_windows.h"

namespace shell {

namespace {
// Each kind gets its own instantiation; the window is owned by the given component.
template <typename T>
mixer::TMixerWindow* Make(forms::TComponent* owner) {
  return new T(owner);
}
}  // namespace

// Returns nullptr for a value outside the five listed kinds.
TWindowFactory WindowFactory(TWindowKind kind) {
  switch (kind) {
    case TWindowKind::AnalogInputs: return &Make<mixer::TfrmAnalogInp>;
    case TWindowKind::AnalogMonitors: return &Make<mixer::TfrmMon>;
    case TWindowKind::AnalogOutputs: return &Make<mixer::TfrmWaveLevel>;
    case TWindowKind::DigitalInputs: return &Make<mixer::TfrmDigInp>;
    case TWindowKind::DigitalOutputs: return &Make<mixer::TfrmDigOut>;
  }
  return nullptr;
}

// A value outside the five kinds falls back to the analog outputs reference.
mixer::TMixerWindow*& WindowReference(TWindowKind kind) {
  switch (kind) {
    case TWindowKind::AnalogInputs: return frmAnalogInp;
    case TWindowKind::AnalogMonitors: return frmMon;
    case TWindowKind::AnalogOutputs: return frmWaveLevel;
    case TWindowKind::DigitalInputs: return frmDigInp;
    case TWindowKind::DigitalOutputs: return frmDigOut;
  }
  return frmWaveLevel;
}

// The accessors read the references at call time, so they yield null while a window is not open.
void LinkInputWindows() {
  mixer::AnalogInputWindow = [] { return dynamic_cast<mixer::TfrmAnalogInp*>(frmAnalogInp); };
  mixer::MonitorWindow = [] { return dynamic_cast<mixer::TfrmMon*>(frmMon); };
}

}  // namespace shell
