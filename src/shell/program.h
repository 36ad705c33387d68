#pragma once
// The mixer manager's start, its own message loop and its end.

namespace shell {

// The program: checks the driver, creates the windows, shows the notification icon and handles
// messages until the quit flag is set. Answers the process exit status.
int RunMixerManager();

}  // namespace shell
