#pragma once
// `vcard serve`: the card service in the foreground, until `vcard stop` or a signal.
#include <string>

#include "vcard/service/card_state.h"

namespace vcard {

// The state kept in the host folder, or a fresh one, with as many cards as the installation's
// system.ini names ([Zelto] Cards, 1 when missing). A damaged state file is reported through
// *warning and replaced by a fresh state.
ServiceState LoadServiceState(std::string* warning);
bool SaveServiceState(const ServiceState& state);

enum class AudioChoice { Auto, PipeWire, Model };
struct ServeOptions {
  // Auto: PipeWire when a server is reachable at start, else the synthesized model.
  AudioChoice audio = AudioChoice::Auto;
  bool demo = true;  // unlinked input jacks carry the demo programme (PipeWire engine)
  std::string command = "vcard";  // the command its messages name: the one it was started as
};

// Answers the process's exit status.
int RunService(const ServeOptions& options = {});

}  // namespace vcard
