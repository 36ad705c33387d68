#pragma once
// Whether a PipeWire server listens, asked without libpipewire: the service chooses its audio
// engine by it at start.

namespace vcard {

// True when a PipeWire server answers at the usual place (PIPEWIRE_REMOTE, XDG_RUNTIME_DIR).
bool PipeWireServerReachable();

}  // namespace vcard
