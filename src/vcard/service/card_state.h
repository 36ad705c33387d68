#pragma once
// Everything the card service keeps about the cards, and its file form. The service stores it in
// the host folder (vcard.state, replaced atomically) after every change and reads it at start,
// so the cards keep their values across restarts of the service, as the hardware keeps them
// across restarts of a program.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "vcard/protocol/card_contract.h"
#include "vcard/service/output_routes.h"

namespace vcard {

struct CardState {
  bool present = false;
  std::uint32_t devNode = 0;
  std::array<std::uint16_t, kInputsPerCard> inputGain{};
  std::array<std::array<std::uint8_t, 4>, kAnalogPairs> pairState{};  // see PairStateByte
  std::array<std::uint16_t, kInputsPerCard> monitorLevel{};
  std::array<std::array<std::uint16_t, 2>, kAnalogPairs> punch{};
  std::array<std::uint16_t, kOutputsPerCard> outputVolume{};
  std::array<std::uint16_t, kOutputsPerCard> outputMute{};
  CardRoutes routes{};  // where each output pair is heard
  // Not saved: how often each pair's route was set while the service runs. A route set again,
  // even to what it was, takes a pair that the user unlinked by hand back into the service's care.
  std::array<std::uint32_t, kPairsPerCard> routeSets{};
};

struct ServiceState {
  std::array<CardState, kMaxCards> cards;  // by physical slot
  std::array<std::uint8_t, kConfigRecordSize> config{};
  // The states that getstates answers, as set with `vcard set-state`; without them: ready.
  std::optional<std::array<std::int32_t, kStateRecordWords>> states;
  bool busy = false;  // not reconfigurable while busy
  int installedCards = 0;  // as the installation last said; unplugging does not change it
};

// A fresh installation with cards 0 .. count-1 present.
ServiceState DefaultState(int presentCards);
// Follows an installation that now has another number of cards: cards beyond it are gone, cards
// new to it come up fresh and present; cards that stay keep their values, unplugged or not.
void SetInstalledCards(ServiceState& state, int cards);
CardState DefaultCard(int slot);

std::string SerializeState(const ServiceState& state);
// The configuration record as upper-case hexadecimal, two digits a byte (state file, status).
std::string ConfigHex(const ServiceState& state);
// Nothing when the text is not a state file of this form.
std::optional<ServiceState> ParseState(const std::string& text);

std::filesystem::path StateFilePath();

}  // namespace vcard
