/*
 * Builds default card states, follows a change in the number of installed cards, and turns the
 * whole service state into line-based text and back. SerializeState writes a versioned header, the
 * global fields, the configuration as hex, then per-slot lines. ParseState starts from
 * DefaultState(0) and lets each line overwrite its field, so absent lines keep their defaults, and
 * any malformed line makes the whole parse fail. routeSets is not written and comes back zero.
 */
#include "vcard/service/card_state.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "host/win/paths.h"

namespace vcard {
namespace {

void PutWord(std::array<std::uint8_t, kConfigRecordSize>& record, int card, std::size_t offset, std::int32_t value) {
  // Each card owns kConfigEntrySize bytes of the record starting at card * kConfigEntrySize;
  // offset picks a 32-bit word within it, copied in host byte order.
  std::memcpy(&record[card * kConfigEntrySize + offset], &value, 4);
}

template <typename T, std::size_t N>
void WriteList(std::ostringstream& out, const char* key, int card, const std::array<T, N>& values) {
  out << "card " << card << ' ' << key;
  // The cast prints uint8_t values as numbers instead of characters.
  for (T value : values) out << ' ' << static_cast<unsigned>(value);
  out << '\n';
}

template <typename T, std::size_t N>
bool ReadList(std::istringstream& in, std::array<T, N>& values, unsigned max) {
  for (T& value : values) {
    unsigned number;
    // Every element needs a number no larger than max; a short line fails, while numbers after the
    // last element are ignored.
    if (!(in >> number) || number > max) return false;
    value = static_cast<T>(number);
  }
  return true;
}

}  // namespace

std::filesystem::path StateFilePath() { return win::host::HostRoot() / "vcard.state"; }

CardState DefaultCard(int slot) {
  CardState card;
  // Nonzero and distinct per slot, as ParseState rejects a zero node: slot 0 gets 0x5A4C1100, slot
  // 1 gets 0x5A4C1200.
  card.devNode = 0x5A4C1000u + 0x100u * static_cast<unsigned>(slot + 1);
  // 0x8000 is unity gain for InputLevel.
  card.inputGain.fill(0x8000);
  for (auto& pair : card.pairState) pair = {kSourceLine, 0, kSourceLine, kMonitorOff};
  card.monitorLevel.fill(0x8000);
  // Punch flags start at 0xFFFF, so OutputLevel passes no monitoring until the first flag is
  // cleared.
  for (auto& flags : card.punch) flags = {0xFFFF, 0xFFFF};
  card.outputVolume.fill(0xFFFF);
  card.outputMute.fill(0);
  card.routes = DefaultRoutes(slot);
  return card;
}

ServiceState DefaultState(int presentCards) {
  ServiceState state;
  state.installedCards = presentCards;
  for (int slot = 0; slot < kMaxCards; ++slot) {
    state.cards[slot] = DefaultCard(slot);
    // Every slot gets defaults and config words, present or not, so plugging a slot later finds
    // values.
    state.cards[slot].present = slot < presentCards;
    // Messages shown, DC offsets removed, DirectSound latency automatic, nothing restricted.
    PutWord(state.config, slot, config::MsgRate, -1);
    PutWord(state.config, slot, config::MsgDevConflict, -1);
    PutWord(state.config, slot, config::RemoveDc, -1);
    PutWord(state.config, slot, config::RestrictedDevIndex, -1);
  }
  return state;
}

void SetInstalledCards(ServiceState& state, int cards) {
  for (int slot = 0; slot < kMaxCards; ++slot) {
    // Example: installed 2, now 1: slot 1 is marked absent but keeps its values; growing back to 2
    // later finds slot 1 at or above installedCards 1 and resets it.
    if (slot >= cards) {
      state.cards[slot].present = false;
    } else if (slot >= state.installedCards) {
      state.cards[slot] = DefaultCard(slot);
      state.cards[slot].present = true;
    }
  }
  state.installedCards = cards;
}

std::string ConfigHex(const ServiceState& state) {
  std::string text;
  text.reserve(2 * state.config.size());
  for (std::uint8_t byte : state.config) {
    char hex[3];
    // Size 3 holds two digits and the terminating null.
    std::snprintf(hex, sizeof hex, "%02X", byte);
    text += hex;
  }
  return text;
}

std::string SerializeState(const ServiceState& state) {
  std::ostringstream out;
  // The header line must match exactly for ParseState to accept the text.
  out << "vcard-state 1\n";
  out << "busy " << (state.busy ? 1 : 0) << '\n';
  out << "installed " << state.installedCards << '\n';
  // Written only when a record was set, so reading back leaves it absent otherwise.
  if (state.states) {
    out << "states";
    for (std::int32_t value : *state.states) out << ' ' << value;
    out << '\n';
  }
  out << "config " << ConfigHex(state) << '\n';
  for (int slot = 0; slot < kMaxCards; ++slot) {
    const CardState& card = state.cards[slot];
    out << "card " << slot << " present " << (card.present ? 1 : 0) << ' ' << card.devNode << '\n';
    WriteList(out, "gain", slot, card.inputGain);
    // Pair state and punch exist only for analog pairs; routes cover every pair.
    for (int pair = 0; pair < kAnalogPairs; ++pair) {
      WriteList(out, ("pair" + std::to_string(pair)).c_str(), slot, card.pairState[pair]);
      WriteList(out, ("punch" + std::to_string(pair)).c_str(), slot, card.punch[pair]);
    }
    WriteList(out, "monitor", slot, card.monitorLevel);
    WriteList(out, "volume", slot, card.outputVolume);
    WriteList(out, "mute", slot, card.outputMute);
    for (int pair = 0; pair < kPairsPerCard; ++pair) {
      out << "card " << slot << " route " << OutputPairName(pair) << ' ' << RouteText(card.routes[pair]) << '\n';
    }
  }
  return out.str();
}

std::optional<ServiceState> ParseState(const std::string& text) {
  ServiceState state = DefaultState(0);
  std::istringstream lines(text);
  std::string line;
  // An empty text or any other header yields nothing.
  if (!std::getline(lines, line) || line != "vcard-state 1") return std::nullopt;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "busy") {
      int busy;
      if (!(in >> busy)) return std::nullopt;
      state.busy = busy != 0;
    } else if (word == "installed") {
      // installed must lie within 0..kMaxCards; the presence flags are read separately and not
      // checked against it.
      if (!(in >> state.installedCards) || state.installedCards < 0 || state.installedCards > kMaxCards) {
        return std::nullopt;
      }
    } else if (word == "states") {
      std::array<std::int32_t, kStateRecordWords> states;
      for (auto& value : states) {
        // Exactly kStateRecordWords numbers are needed; more on the line are ignored.
        if (!(in >> value)) return std::nullopt;
      }
      state.states = states;
    } else if (word == "config") {
      std::string hex;
      if (!(in >> hex) || hex.size() != 2 * kConfigRecordSize) return std::nullopt;
      for (std::size_t i = 0; i < kConfigRecordSize; ++i) {
        char* end;
        std::string digits = hex.substr(2 * i, 2);
        // A two-character piece that strtoul does not consume fully fails the whole parse.
        unsigned long byte = std::strtoul(digits.c_str(), &end, 16);
        if (*end) return std::nullopt;
        state.config[i] = static_cast<std::uint8_t>(byte);
      }
    } else if (word == "card") {
      int slot;
      std::string key;
      if (!(in >> slot >> key) || slot < 0 || slot >= kMaxCards) return std::nullopt;
      CardState& card = state.cards[slot];
      bool ok = true;
      if (key == "present") {
        int present;
        // The node must be nonzero, which DefaultCard never breaks.
        ok = static_cast<bool>(in >> present >> card.devNode) && card.devNode != 0;
        card.present = present != 0;
      } else if (key == "gain") {
        ok = ReadList(in, card.inputGain, 0xFFFF);
      } else if (key == "monitor") {
        ok = ReadList(in, card.monitorLevel, 0xFFFF);
      } else if (key == "volume") {
        ok = ReadList(in, card.outputVolume, 0xFFFF);
      } else if (key == "mute") {
        ok = ReadList(in, card.outputMute, 0xFFFF);
      } else if (key == "route") {
        std::string pairName, text;
        const int pair = (in >> pairName >> text) ? ParseOutputPair(pairName) : -1;
        const std::optional<OutputRoute> route = ParseRoute(text);
        ok = pair >= 0 && route;
        if (ok) card.routes[pair] = *route;
      } else if (key.size() == 5 && key.compare(0, 4, "pair") == 0 && key[4] >= '0' && key[4] < '0' + kAnalogPairs) {
        ok = ReadList(in, card.pairState[key[4] - '0'], 0xFF);
      } else if (key.size() == 6 && key.compare(0, 5, "punch") == 0 && key[5] >= '0' && key[5] < '0' + kAnalogPairs) {
        ok = ReadList(in, card.punch[key[5] - '0'], 0xFFFF);
      } else {
        ok = false;
      }
      if (!ok) return std::nullopt;
    } else if (!word.empty()) {
      return std::nullopt;
    }
  }
  return state;
}

}  // namespace vcard
