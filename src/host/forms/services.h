#pragma once
// What every program on the form library runs beside its windows: delivery of device-change
// broadcasts to its forms, and the automation channel when ZELTO_AUTOMATION asks for it.
// The application object starts them when it initialises.

namespace forms::host {

// Starts both, once (the broadcast delivery again when the host folder changed). A service that
// cannot start says why on stderr and the program runs without it.
void StartProcessServices();

}  // namespace forms::host
