/*
 * Defines the program-wide window references and the quit flag; each starts null or false until
 * its window is created or the loop must end.
 */
#include "shell/program_windows.h"

namespace shell {

TfrmMain* frmMain = nullptr;
TMixControlWnd* MixControlWnd = nullptr;
TAboutBox* AboutBox = nullptr;

mixer::TMixerWindow* frmAnalogInp = nullptr;
mixer::TMixerWindow* frmMon = nullptr;
mixer::TMixerWindow* frmWaveLevel = nullptr;
mixer::TMixerWindow* frmDigInp = nullptr;
mixer::TMixerWindow* frmDigOut = nullptr;

config::TdlgConfig* dlgConfig = nullptr;

bool QuitFlag = false;

}  // namespace shell
