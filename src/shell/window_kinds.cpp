#include "shell/window_kinds.h"

#include "mixer/frm_dig_inp.h"
#include "mixer/frm_dig_out.h"
#include "mixer/frm_wave_level.h"
#include "shell/program_windows.h"

namespace shell {

namespace {
template <typename T>
mixer::TMixerWindow* Make(forms::TComponent* owner) {
  return new T(owner);
}
}  // namespace

TWindowFactory WindowFactory(TWindowKind kind) {
  switch (kind) {
    case TWindowKind::AnalogInputs: return nullptr;
    case TWindowKind::AnalogMonitors: return nullptr;
    case TWindowKind::AnalogOutputs: return &Make<mixer::TfrmWaveLevel>;
    case TWindowKind::DigitalInputs: return &Make<mixer::TfrmDigInp>;
    case TWindowKind::DigitalOutputs: return &Make<mixer::TfrmDigOut>;
  }
  return nullptr;
}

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

}  // namespace shell
