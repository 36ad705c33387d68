#pragma once
// The mixer manager's start, its own message loop and its end.

namespace shell {

// The loop runs until this is set: by a card's removal, or by the host's shutdown signal.
extern bool QuitFlag;

// The program: checks the driver, creates the windows, shows the notification icon and handles
// messages until the quit flag is set. Answers the process exit status.
int RunMixerManager();

}  // namespace shell
