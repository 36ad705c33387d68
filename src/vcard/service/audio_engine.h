#pragma once
// What makes the card's sound: the PipeWire engine (the card as real audio devices of the
// desktop's graph) or, where no PipeWire server runs, none at all, in which case the card service
// answers peaks from its synthesized signal model. The choice is made once, at start.
//
// Every call here comes from the service thread and returns without waiting on the audio server.
#include <array>
#include <cstdint>
#include <string>

#include "vcard/protocol/device_names.h"
#include "vcard/service/card_state.h"

namespace vcard {

class AudioEngine {
 public:
  virtual ~AudioEngine() = default;
  // The cards' values or their presence changed: the audio follows from the next cycle on,
  // a card plugged in or out gets or loses its nodes.
  virtual void Apply(const ServiceState& state) = 0;
  // Whether a mixer window meters the card in `slot`: a metered card runs though nothing plays
  // into it or records from it (its meters show the demo programme and the monitored inputs);
  // otherwise it lets the graph suspend while nothing does.
  virtual void SetMetered(int slot, bool metered) = 0;
  // The largest |sample| of each channel of a device pair since the last take, as 0..32767.
  virtual std::array<std::int32_t, 2> TakePeaks(Direction direction, int slot, int pair) = 0;
  // For `vcard status`: a text block (lines starting "audio") and a JSON object.
  virtual std::string StatusText() const = 0;
  virtual std::string StatusJson() const = 0;
};

}  // namespace vcard
