// The driver remover zeltoui.
#include "remover/program_start.h"

int main() { return remover::RunRemover(); }
