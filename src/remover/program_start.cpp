/*
 * Runs the remover from start to end. It asks for confirmation and puts the system directory into
 * the shared state. It stops while the driver file cannot be deleted, then runs the progress
 * window's message loop, inside which the procedure runs. It restarts Windows when the procedure
 * has set the restart flag.
 */
#include "remover/program_start.h"

#include "host/forms/application.h"
#include "host/win/files.h"
#include "host/win/gui/messagebox.h"
#include "host/win/paths.h"
#include "host/win/process.h"
#include "remover/main_form.h"

namespace remover {

// A function-local static gives one state, made on first use, that RunRemover and the window's
// procedure both reach.
RemoverState& ProgramState() {
  static RemoverState state;
  return state;
}

int RunRemover() {
  forms::TApplication* app = forms::Application();
  app->Initialize();
  app->SetTitle(kApplicationTitle);
  // Any answer but Yes ends with status 0 before anything is changed; No is the default button.
  if (win::MessageBoxA(0,
                       "This program will remove all Zelto software components from your computer.\r\n"
                       "Do you want to proceed?",
                       "Warning", win::MB_ICONSTOP | win::MB_YESNO | win::MB_DEFBUTTON2) != win::IDYES) {
    return 0;
  }
  RemoverState& state = ProgramState();
  char directory[260];
  win::GetSystemDirectoryA(directory, sizeof directory);
  // Must be set before the window is created, since the procedure builds its file paths from it.
  state.pathBuffer = directory;
  // A driver that is loaded keeps its module file in use: failing to delete it is the sign.
  const std::string driver = state.pathBuffer + "\\Zelto.DRV";
  // An absent file, or one deleted here, lets the removal go on.
  if (win::FileExists(driver) && !win::DeleteFile(driver)) {
    win::MessageBoxA(0,
                     "Zelto Drivers are still in use. First please first deactivate or remove all Zelto devices "
                     "from the Device Manager or start Windows in SAFE MODE.",
                     "Error", win::MB_ICONERROR | win::MB_OK);
    return 0;
  }
  TfrmMain* frmMain = nullptr;
  app->CreateForm(frmMain);
  app->Run();
  // Read after Run returns, that is, once the window has closed and the procedure has answered the
  // last question.
  if (state.restart) win::ExitWindowsEx(win::EWX_REBOOT | win::EWX_FORCE, 0);
  return 0;
}

}  // namespace remover
