#pragma once
// The program-wide references: the program's single windows, each set while its window exists,
// and the flag that ends the program's loop.
// The control window holds the five mixer windows and the configuration dialog, each exactly while
// its check box is checked; nothing else keeps a window for longer than a call.
namespace mixer {
class TMixerWindow;
}
namespace config {
class TdlgConfig;
}

namespace shell {

class TfrmMain;
class TMixControlWnd;
class TAboutBox;

extern TfrmMain* frmMain;              // the hidden main window (device-change broadcasts)
extern TMixControlWnd* MixControlWnd;  // the control window
extern TAboutBox* AboutBox;            // the about box

// The mixer windows, by the control window's boxes (see window_kinds.h for their classes).
extern mixer::TMixerWindow* frmAnalogInp;  // TfrmAnalogInp, "Analog Inputs"
extern mixer::TMixerWindow* frmMon;        // TfrmMon, "Analog Input Monitors"
extern mixer::TMixerWindow* frmWaveLevel;  // TfrmWaveLevel, "Analog Outputs"
extern mixer::TMixerWindow* frmDigInp;     // TfrmDigInp, "Digital Input"
extern mixer::TMixerWindow* frmDigOut;     // TfrmDigOut, "Digital Output"

extern config::TdlgConfig* dlgConfig;  // the card configuration dialog

// The program's loop (RunMixerManager, program.h) runs until this is set: by a card's removal (the
// main window), or by the host's shutdown signal.
extern bool QuitFlag;

}  // namespace shell
