// The mixer manager. It reads no command line.
#include "shell/program.h"

int main() { return shell::RunMixerManager(); }
