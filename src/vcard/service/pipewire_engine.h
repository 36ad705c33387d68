#pragma once
// The card as real audio devices of a PipeWire graph. Per present card: a processing node
// (a pw_filter, zelto_cardN_dsp, run in the graph's real-time thread) and the device and jack
// nodes around it (card_graph.h), which the service makes through the server's "adapter" factory
// and links to the processing node itself. Everything PipeWire runs on the engine's own loop
// thread (pw_thread_loop); the service thread only stores atomics, sets the cards wanted under a
// short lock of ours and wakes the loop. A lost server is noticed, the nodes are dropped and made
// again when it is back; `vcard status` says so.
//
// The engine only applies plans made without PipeWire (node_plan.h: which cards' nodes to make or
// remove; link_plan.h: which links to make), through checked calls (pipewire_calls.h), with the
// library's workarounds chosen by its version (pipewire_workarounds.h); docs/ARCHITECTURE.md
// lists the layers.
#include <memory>
#include <string>

#include "vcard/service/audio_engine.h"

namespace vcard {

struct PipeWireOptions {
  bool demo = true;  // unlinked input jacks carry the demo programme
};

// Starts the engine; it connects (and keeps trying) on its own thread.
std::unique_ptr<AudioEngine> StartPipeWireEngine(const PipeWireOptions& options, const ServiceState& state);

}  // namespace vcard
