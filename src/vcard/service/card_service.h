#pragma once
// The card service's answers: the cards' state, the driver messages on control handles, the
// configuration commands, and the commands of the `vcard` tool. Every request is checked before
// anything changes (card, pair, message, direction, value ranges, 16:16 block address and size);
// a bad one gets an error result and changes nothing. Blocks are read and written through the
// shared 16-bit heap, only after the address and size have been found inside a block.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vcard/protocol/device_names.h"
#include "vcard/protocol/wire.h"
#include "vcard/service/audio_engine.h"
#include "vcard/service/card_state.h"

namespace vcard {

class CardService {
 public:
  using Clock = std::function<double()>;  // seconds, monotonic
  explicit CardService(ServiceState state, Clock clock = {});

  Answer Handle(const RequestHeader& request, const std::vector<std::uint8_t>& payload);

  // The engine that makes the card's sound, or none: then the peaks come from the synthesized
  // signal model. The engine is told every change of the cards' values and presence, and the
  // meters read its peaks. Not owned; it outlives the service's use of it.
  void SetAudioEngine(AudioEngine* engine);

  const ServiceState& State() const { return state_; }
  bool Dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = false; }
  bool ShutdownRequested() const { return shutdown_; }

  // Handle tokens (the value of Op::Open) name a physical card and pair, so they stay valid
  // across restarts of the service, and a card that is unplugged makes its handles fail.
  static std::uint32_t Token(Direction direction, int slot, int pair);

  std::string StatusJson() const;
  std::string StatusText() const;

 private:
  struct Meter {
    bool on = false;
    double lastPoll = 0;
  };
  struct Target {
    Direction direction;
    int slot;
    int pair;
  };

  int PresentCount() const;
  int SlotOfCard(int driverCard) const;  // the n-th present card's slot, or -1
  std::array<std::int32_t, kStateRecordWords> States() const;

  Answer Open(const RequestHeader& request, const std::vector<std::uint8_t>& format);
  Answer Message(const RequestHeader& request);
  std::uint32_t InputMessage(const Target& target, std::uint32_t message, std::uint32_t dw1);
  std::uint32_t OutputMessage(const Target& target, std::uint32_t message, std::uint32_t dw1);
  std::uint32_t Config(std::uint32_t command, std::uint32_t address);
  std::uint32_t Peaks(const Target& target, std::uint32_t address);
  std::uint32_t Unplug(std::uint32_t slot);
  std::uint32_t Plug(std::uint32_t slot);
  double InputLevel(int slot, int channel, double t) const;
  double OutputLevel(int slot, int channel, double t) const;
  void Count(const std::string& kind) { ++received_[kind]; }
  // Tells the engine whether any meter of the card is on.
  void TellMetering(int slot);
  static bool ChangesAudio(const RequestHeader& request);

  ServiceState state_;
  Clock clock_;
  bool dirty_ = false;
  bool shutdown_ = false;
  std::array<std::array<std::array<Meter, kPairsPerCard>, 2>, kMaxCards> meters_{};
  std::map<std::string, int> received_;  // requests by kind
  AudioEngine* engine_ = nullptr;
};

}  // namespace vcard
