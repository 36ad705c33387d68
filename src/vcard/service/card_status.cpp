// The service's report for `vcard status`: every value of every card and the count of requests
// received by kind.
#include <cstdio>
#include <cstring>
#include <sstream>

#include "vcard/service/card_service.h"
#include "vcard/service/json_text.h"

namespace vcard {
namespace {

// Renders any iterable of integer-like values as a JSON array, such as {3, 0, 7} as "[3,0,7]"; an
// empty range gives "[]".
template <typename Range>
std::string JsonList(const Range& values) {
  std::ostringstream out;
  out << '[';
  bool first = true;
  for (auto value : values) {
    // The cast to long long makes bools and byte-sized values print as numbers rather than as
    // characters.
    out << (first ? "" : ",") << static_cast<long long>(value);
    first = false;
  }
  out << ']';
  return out.str();
}

// Reads one 32-bit field of a card's configuration, in host byte order, at byte `offset` within
// entry `entry` of the flat config buffer.
std::int32_t ConfigWord(const ServiceState& state, int entry, std::size_t offset) {
  std::int32_t value;
  // memcpy rather than a pointer cast, so the read needs no alignment of the buffer.
  std::memcpy(&value, &state.config[entry * kConfigEntrySize + offset], 4);
  return value;
}

struct ConfigField {
  const char* name;
  std::size_t offset;
};
// Names and offsets of the fields printed for each config entry, in this output order.
constexpr ConfigField kConfigFields[] = {
    {"RemovalFlag", config::RemovalFlag}, {"CardSync", config::CardSync},
    {"MsgRate", config::MsgRate},         {"MsgDevConflict", config::MsgDevConflict},
    {"PlaySync", config::PlaySync},       {"RecSync", config::RecSync},
    {"GroupSync", config::GroupSync},     {"RemoveDc", config::RemoveDc},
    {"WriteIsPlayCursor", config::WriteIsPlayCursor}, {"Latency", config::Latency},
    {"RestrictedRate", config::RestrictedRate},       {"RestrictedRes", config::RestrictedRes},
    {"RestrictedDev", config::RestrictedDev},         {"RestrictedDevIndex", config::RestrictedDevIndex},
};

}  // namespace

std::string CardService::StatusJson() const {
  std::ostringstream out;
  out << "{\"busy\":" << (state_.busy ? "true" : "false");
  // Derived only from busy: 1 when the service is idle, 0 while busy.
  out << ",\"reconfigurable\":" << (state_.busy ? 0 : 1);
  // Each card's object lists every slot up to kMaxCards, present or not; StatusText instead skips
  // absent cards.
  out << ",\"states\":" << JsonList(States());
  out << ",\"cards\":[";
  for (int slot = 0; slot < kMaxCards; ++slot) {
    const CardState& card = state_.cards[slot];
    // Cards are numbered from 1 in the output, so slot 0 is "card":1. devNode is printed in
    // decimal here and in hex in StatusText.
    out << (slot ? "," : "") << "{\"card\":" << slot + 1 << ",\"present\":" << (card.present ? "true" : "false")
        << ",\"devnode\":" << card.devNode << ",\"inputGain\":" << JsonList(card.inputGain) << ",\"pairState\":[";
    for (int pair = 0; pair < kAnalogPairs; ++pair) out << (pair ? "," : "") << JsonList(card.pairState[pair]);
    out << "],\"monitorLevel\":" << JsonList(card.monitorLevel) << ",\"punch\":[";
    for (int pair = 0; pair < kAnalogPairs; ++pair) out << (pair ? "," : "") << JsonList(card.punch[pair]);
    out << "],\"outputVolume\":" << JsonList(card.outputVolume) << ",\"outputMute\":" << JsonList(card.outputMute);
    for (int direction = 0; direction < 2; ++direction) {
      // Direction 0 is written as meteringIn and direction 1 as meteringOut, each an array of
      // kPairsPerCard booleans.
      out << (direction ? ",\"meteringOut\":[" : ",\"meteringIn\":[");
      for (int pair = 0; pair < kPairsPerCard; ++pair) {
        out << (pair ? "," : "") << (meters_[slot][direction][pair].on ? "true" : "false");
      }
      out << ']';
    }
    out << '}';
  }
  out << "],\"config\":[";
  // One object per entry, for all kMaxCards entries, whatever the cards' presence.
  for (int entry = 0; entry < kMaxCards; ++entry) {
    out << (entry ? "," : "") << '{';
    bool first = true;
    for (const ConfigField& field : kConfigFields) {
      out << (first ? "" : ",") << '"' << field.name << "\":" << ConfigWord(state_, entry, field.offset);
      first = false;
    }
    out << '}';
  }
  // configBytes carries ConfigHex's text of the whole config state, beside the decoded fields
  // above.
  out << "],\"configBytes\":\"" << ConfigHex(state_) << "\",\"received\":{";
  bool first = true;
  // One member per kind, in the container's iteration order. Kinds are escaped with JsonString,
  // and an empty map gives "received":{}.
  for (const auto& [kind, count] : received_) {
    out << (first ? "" : ",") << JsonString(kind) << ':' << count;
    first = false;
  }
  // Without an engine a fixed object stands in, so "audio" is always a JSON object.
  out << "},\"audio\":"
      << (engine_ ? engine_->StatusJson() : "{\"engine\":\"model\",\"state\":\"synthesized signal, no audio server\"}")
      << "}\n";
  return out.str();
}

std::string CardService::StatusText() const {
  std::ostringstream out;
  // ", busy" is appended only while busy.
  out << "states " << JsonList(States()) << (state_.busy ? ", busy" : "") << '\n';
  for (int slot = 0; slot < kMaxCards; ++slot) {
    const CardState& card = state_.cards[slot];
    // Absent cards print nothing at all in the text form.
    if (!card.present) continue;
    // std::dec is restored at once so the card number and every value that follows print in
    // decimal.
    out << "card " << slot + 1 << ": devnode 0x" << std::hex << card.devNode << std::dec << '\n'
        << "  input gain " << JsonList(card.inputGain) << "\n  monitor level " << JsonList(card.monitorLevel)
        << "\n  output volume " << JsonList(card.outputVolume) << "\n  output mute " << JsonList(card.outputMute)
        << '\n';
    for (int pair = 0; pair < kAnalogPairs; ++pair) {
      out << "  pair " << pair + 1 << ": state " << JsonList(card.pairState[pair]) << " punch "
          << JsonList(card.punch[pair]) << '\n';
    }
  }
  // The engine's block comes before the received counts, unlike the JSON order.
  out << (engine_ ? engine_->StatusText() : "audio: model (synthesized signal, no audio server)\n");
  out << "received:";
  // An empty map leaves the bare line "received:".
  for (const auto& [kind, count] : received_) out << ' ' << kind << '=' << count;
  out << '\n';
  return out.str();
}

}  // namespace vcard
