#pragma once
// The remover's program start: confirmation, the driver in-use test, the progress window and
// the restart at the end.
#include "remover/removal_procedure.h"

namespace remover {

// The path buffer and restart flag that the program start shares with the procedure.
RemoverState& ProgramState();

// Runs the remover; answers the program's exit status.
int RunRemover();

}  // namespace remover
