// The control window's table of mixer window kinds, in the order of a load or save of all settings.
#include "mixer/frm_analog_inp.h"
#include "mixer/frm_dig_inp.h"
#include "mixer/frm_dig_out.h"
#include "mixer/frm_mon.h"
#include "mixer/frm_wave_level.h"
#include "shell/mix_control_wnd.h"
#include "shell/program_windows.h"

namespace shell {

namespace {

// What a window needs from the control window: nothing but its owner, or also the input pairs.
template <typename TWindow>
mixer::TMixerWindow* Make(TMixControlWnd* owner) {
  return new TWindow(owner);
}
template <typename TWindow>
mixer::TMixerWindow* MakeWithPairs(TMixControlWnd* owner) {
  return new TWindow(owner, owner->InputPairs());
}

// clang-format off
constexpr TWindowKind kWindowKinds[] = {
  // caption                 factory                              reference
  //   box: name, top, German and English caption, member                                             loading flag, match rank
  {"Analog Inputs",         MakeWithPairs<mixer::TfrmAnalogInp>, &frmAnalogInp,
     {"chkAnalogInputs",   5,  " Analog &Inputs",         " Analog &Inputs",         &TMixControlWnd::chkAnalogInputs},   true, 0},
  {"Analog Outputs",        Make<mixer::TfrmWaveLevel>,          &frmWaveLevel,
     {"chkAnalogOutputs",  39, " Analog &Outputs",        " Analog &Outputs",        &TMixControlWnd::chkAnalogOutputs},  true, 4},
  {"Analog Input Monitors", MakeWithPairs<mixer::TfrmMon>,       &frmMon,
     {"chkAnalogMonitors", 22, " Analog Input &Monitors", " Analog Input &Monitors", &TMixControlWnd::chkAnalogMonitors}, true, 3},
  {"Digital Input",         Make<mixer::TfrmDigInp>,             &frmDigInp,
     {"chkDigitalInputs",  60, " &Digital Input",         " &Digital Input",         &TMixControlWnd::chkDigitalInputs},  false, 1},
  {"Digital Output",        Make<mixer::TfrmDigOut>,             &frmDigOut,
     {"chkDigitalOutputs", 77, " Digital O&utput",        " Digital O&utput",        &TMixControlWnd::chkDigitalOutputs}, false, 2},
};
// clang-format on

}  // namespace

std::span<const TWindowKind> TMixControlWnd::WindowKinds() { return kWindowKinds; }

}  // namespace shell
