/*
 * Answers each request from the driver side and the tool: Handle switches on the operation, Open
 * hands out tokens that encode direction, physical slot and pair, and Message decodes such a token
 * back and passes the message to InputMessage or OutputMessage. Values travel through caller
 * blocks addressed 16:16, copied by WriteBlock and ReadBlock. Each accepted change to the card
 * state sets dirty_, and a successful request that ChangesAudio names makes Handle pass the whole
 * state to the engine, if one is set. Meters live per slot, direction and pair; Peaks takes them
 * from the engine, or without one from InputLevel and OutputLevel over the time since the last
 * poll.
 */
#include "vcard/service/card_service.h"

#include <chrono>
#include <cstring>

#include "host/wave/wave.h"
#include "host/win/heap16.h"
#include "vcard/service/signal_model.h"

namespace vcard {
namespace {

using win::MMSYSERR_ALLOCATED;
using win::MMSYSERR_BADDEVICEID;
using win::MMSYSERR_INVALHANDLE;
using win::MMSYSERR_INVALPARAM;
using win::MMSYSERR_NODRIVER;
using win::MMSYSERR_NOERROR;
using win::MMSYSERR_NOTSUPPORTED;

// Fills the top byte of every token; Message rejects a device value whose top byte differs, so
// small driver device numbers cannot pass for a handle.
constexpr std::uint32_t kTokenTag = 0x5A000000;

struct MessageName {
  Direction direction;
  std::uint32_t code;
  const char* name;
};
// Names used only to count messages by kind; a lookup matches direction and code together, and a
// pair that is not listed counts as "unknown message".
constexpr MessageName kMessageNames[] = {
    {Direction::In, WIDM_GET_INPUT_GAIN, "WIDM_GET_INPUT_GAIN"},
    {Direction::In, WIDM_SET_INPUT_GAIN, "WIDM_SET_INPUT_GAIN"},
    {Direction::In, WIDM_GET_PAIR_STATE, "WIDM_GET_PAIR_STATE"},
    {Direction::In, WIDM_SET_PAIR_STATE, "WIDM_SET_PAIR_STATE"},
    {Direction::In, WIDM_START_METERING, "WIDM_START_METERING"},
    {Direction::In, WIDM_STOP_METERING, "WIDM_STOP_METERING"},
    {Direction::In, WIDM_GET_PEAKS, "WIDM_GET_PEAKS"},
    {Direction::In, WIDM_GET_MONITOR_LEVEL, "WIDM_GET_MONITOR_LEVEL"},
    {Direction::In, WIDM_SET_MONITOR_LEVEL, "WIDM_SET_MONITOR_LEVEL"},
    {Direction::In, WIDM_GET_MONITOR_PUNCH, "WIDM_GET_MONITOR_PUNCH"},
    {Direction::In, WIDM_SET_MONITOR_PUNCH, "WIDM_SET_MONITOR_PUNCH"},
    {Direction::Out, WODM_GETVOLUME, "WODM_GETVOLUME"},
    {Direction::Out, WODM_SETVOLUME, "WODM_SETVOLUME"},
    {Direction::Out, WODM_GET_OUTPUT_MUTE, "WODM_GET_OUTPUT_MUTE"},
    {Direction::Out, WODM_SET_OUTPUT_MUTE, "WODM_SET_OUTPUT_MUTE"},
    {Direction::Out, WODM_START_METERING, "WODM_START_METERING"},
    {Direction::Out, WODM_STOP_METERING, "WODM_STOP_METERING"},
    {Direction::Out, WODM_GET_PEAKS, "WODM_GET_PEAKS"},
    {Direction::Out, WODM_GET_DEVNODE, "WODM_GET_DEVNODE"},
};

std::string MessageKind(Direction direction, std::uint32_t code) {
  for (const MessageName& entry : kMessageNames) {
    if (entry.direction == direction && entry.code == code) return entry.name;
  }
  return "unknown message";
}

// Steady-clock seconds: the epoch is arbitrary, and only differences between readings, such as a
// meter's last poll and now, are used.
double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Writes a reply into the caller's 16-bit block, only when all of it lies inside one block.
bool WriteBlock(std::uint32_t address, const void* data, std::size_t size) {
  // The flat pointer is looked up for exactly size bytes; a null result means nothing is copied,
  // and every caller turns the false into MMSYSERR_INVALPARAM.
  void* target = win::WOWGetVDMPointer(address, static_cast<win::DWORD>(size), win::TRUE);
  if (!target) return false;
  std::memcpy(target, data, size);
  return true;
}

bool ReadBlock(std::uint32_t address, void* data, std::size_t size) {
  // Same lookup as WriteBlock, copying the other way; on failure the destination is left untouched
  // because the copy is never reached.
  const void* source = win::WOWGetVDMPointer(address, static_cast<win::DWORD>(size), win::TRUE);
  if (!source) return false;
  std::memcpy(data, source, size);
  return true;
}

// Puts low at the lower address and high right after it, four bytes in all, as the get messages
// answer a left and right value.
std::uint32_t WriteWords(std::uint32_t address, std::uint16_t low, std::uint16_t high) {
  const std::uint16_t words[2] = {low, high};
  return WriteBlock(address, words, sizeof words) ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
}

// The control format: PCM, 2 channels, 44100 Hz, 176400 bytes/s, align 4, 16 bits, and the four
// extra bytes "CTRL". A control handle carries no audio, so any other format finds the device
// busy, as a real device that is in use answers.
bool IsControlFormat(const std::vector<std::uint8_t>& bytes) {
  // Exactly the header plus four extra bytes; the header is copied out rather than cast, so the
  // vector's buffer needs no particular alignment.
  if (bytes.size() != sizeof(win::WAVEFORMATEX) + 4) return false;
  win::WAVEFORMATEX format;
  std::memcpy(&format, bytes.data(), sizeof format);
  return format.wFormatTag == win::WAVE_FORMAT_PCM && format.nChannels == 2 && format.nSamplesPerSec == 44100 &&
         format.nAvgBytesPerSec == 176400 && format.nBlockAlign == 4 && format.wBitsPerSample == 16 &&
         format.cbSize == 4 && std::memcmp(bytes.data() + sizeof format, "CTRL", 4) == 0;
}

// Scales the programme level by the selected source; line, like any other value, takes the default
// 0.8.
double SourceLevel(std::uint8_t source) {
  switch (source) {
    case kSourceMic: return 0.45;
    case kSourceCd: return 0.95;
    default: return 0.8;
  }
}

}  // namespace

// An empty clock falls back to Seconds, so the meters always have a time source.
CardService::CardService(ServiceState state, Clock clock)
    : state_(std::move(state)), clock_(clock ? std::move(clock) : Clock(Seconds)) {}

std::uint32_t CardService::Token(Direction direction, int slot, int pair) {
  // Example: Out, slot 1, pair 2 gives 0x5A000000 | 0x10000 | 0x100 | 2 = 0x5A010102. Slot and
  // pair each take one byte, which Message reads back.
  return kTokenTag | (direction == Direction::Out ? 0x10000u : 0u) | static_cast<std::uint32_t>(slot) << 8 |
         static_cast<std::uint32_t>(pair);
}

int CardService::PresentCount() const {
  int count = 0;
  for (const CardState& card : state_.cards) count += card.present ? 1 : 0;
  return count;
}

int CardService::SlotOfCard(int driverCard) const {
  for (int slot = 0; slot < kMaxCards; ++slot) {
    // driverCard counts down only on present slots: with slots 0 and 2 present and driverCard 1,
    // slot 0 brings it to 0, slot 1 is skipped, and slot 2 matches.
    if (state_.cards[slot].present && driverCard-- == 0) return slot;
  }
  return -1;
}

std::array<std::int32_t, kStateRecordWords> CardService::States() const {
  if (state_.states) return *state_.states;
  // Without a stored record, element 0 and one entry per present card read ready; the brace
  // initializer leaves every other entry 0.
  std::array<std::int32_t, kStateRecordWords> states{kStateReady};
  for (int card = 0; card < PresentCount(); ++card) states[1 + card] = kStateReady;
  return states;
}

void CardService::SetAudioEngine(AudioEngine* engine) {
  engine_ = engine;
  // The engine first gets the full state, then each slot's metering flag, so it matches meters
  // switched on before it was set.
  if (engine_) engine_->Apply(state_);
  for (int slot = 0; slot < kMaxCards; ++slot) TellMetering(slot);
}

void CardService::TellMetering(int slot) {
  if (!engine_) return;
  bool metered = false;
  for (const auto& direction : meters_[slot]) {
    // A slot counts as metered when any meter of either direction and any pair is on.
    for (const Meter& meter : direction) metered = metered || meter.on;
  }
  engine_->SetMetered(slot, metered);
}

bool CardService::ChangesAudio(const RequestHeader& request) {
  // Only requests that alter what the engine sounds: presence, routes and the set messages.
  // SetStates, SetBusy and configuration changes mark the state dirty but never reach the engine.
  if (request.op == Op::Unplug || request.op == Op::Plug || request.op == Op::Route) return true;
  if (request.op != Op::Message) return false;
  switch (request.message) {
    case WIDM_SET_INPUT_GAIN:
    case WIDM_SET_PAIR_STATE:
    case WIDM_SET_MONITOR_LEVEL:
    case WIDM_SET_MONITOR_PUNCH:
    case WODM_SETVOLUME:
    case WODM_SET_OUTPUT_MUTE:
      return true;
    default:
      return false;
  }
}

Answer CardService::Handle(const RequestHeader& request, const std::vector<std::uint8_t>& payload) {
  Answer answer;
  switch (request.op) {
    case Op::CardCount:
      answer.value = static_cast<std::uint32_t>(PresentCount());
      break;
    case Op::Open:
      Count("open");
      // Open returns its own answer directly, skipping the engine step at the end; it changes no
      // state.
      return Open(request, payload);
    case Op::Close:
      // No record of open handles is kept, so Close only counts and succeeds; Message still
      // accepts the token afterwards.
      Count("close");
      break;
    case Op::Message:
      answer = Message(request);
      break;
    case Op::Config: {
      const ConfigCommand* command = FindConfigCommand(request.message);
      Count(command ? command->word : "unknown command");
      answer.result = Config(request.message, request.dw1);
      break;
    }
    case Op::Status: {
      // A nonzero dw1 asks for JSON, zero for plain text; either goes back as the payload.
      std::string text = request.dw1 ? StatusJson() : StatusText();
      answer.payload.assign(text.begin(), text.end());
      break;
    }
    case Op::DevNode:
      if (request.device >= kMaxCards) {
        answer.result = MMSYSERR_BADDEVICEID;
      } else {
        // The node number is answered even for an unplugged card, alongside MMSYSERR_NODRIVER.
        answer.value = state_.cards[request.device].devNode;
        answer.result = state_.cards[request.device].present ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
      }
      break;
    case Op::Unplug:
      answer.result = Unplug(request.device);
      break;
    case Op::Plug:
      answer.result = Plug(request.device);
      break;
    case Op::SetStates: {
      // The payload must be exactly the record, four bytes a word; it replaces any earlier record,
      // and States then answers it as is.
      if (payload.size() != kStateRecordWords * 4) {
        answer.result = MMSYSERR_INVALPARAM;
        break;
      }
      std::array<std::int32_t, kStateRecordWords> states;
      std::memcpy(states.data(), payload.data(), payload.size());
      state_.states = states;
      dirty_ = true;
      break;
    }
    case Op::SetBusy:
      // dw1 must be 0 (not busy) or 1 (busy); any other value is refused without change.
      if (request.dw1 > 1) {
        answer.result = MMSYSERR_INVALPARAM;
        break;
      }
      state_.busy = request.dw1 == 1;
      dirty_ = true;
      break;
    case Op::Route: {
      // The payload is route text and dw1 names the output pair. The card is checked first, so a
      // bad card reports MMSYSERR_BADDEVICEID even when the text is bad too.
      const std::optional<OutputRoute> route = ParseRoute(std::string(payload.begin(), payload.end()));
      if (request.device >= kMaxCards) {
        answer.result = MMSYSERR_BADDEVICEID;
      } else if (request.dw1 >= kPairsPerCard || !route) {
        answer.result = MMSYSERR_INVALPARAM;
      } else {
        // Presence is not checked, so an unplugged card's routes can be set as well.
        CardState& card = state_.cards[request.device];
        card.routes[request.dw1] = *route;
        ++card.routeSets[request.dw1];
        dirty_ = true;
      }
      break;
    }
    case Op::Routes: {
      std::string text;
      for (int slot = 0; slot < kMaxCards; ++slot) {
        const CardState& card = state_.cards[slot];
        // Lists present cards and unplugged slots within the installed count; absent slots beyond
        // the installation are left out.
        if (!card.present && slot >= state_.installedCards) continue;
        text += "card " + std::to_string(slot + 1) + (card.present ? "" : " (unplugged)") + ":";
        for (int pair = 0; pair < kPairsPerCard; ++pair) {
          text += std::string(pair ? "," : "") + " " + OutputPairName(pair) + " " + RouteText(card.routes[pair]);
        }
        text += "\n";
      }
      answer.payload.assign(text.begin(), text.end());
      break;
    }
    case Op::Shutdown:
      // Only raises the flag that ShutdownRequested reads; nothing stops here.
      shutdown_ = true;
      break;
    default:
      Count("unknown request");
      answer.result = MMSYSERR_NOTSUPPORTED;
  }
  // The engine sees the whole state again only after a request succeeded, so a refused change
  // never reaches it.
  if (engine_ && answer.result == MMSYSERR_NOERROR && ChangesAudio(request)) engine_->Apply(state_);
  return answer;
}

Answer CardService::Open(const RequestHeader& request, const std::vector<std::uint8_t>& format) {
  Answer answer;
  // The range covers the pairs of present cards only, so unplugging shrinks it; direction must be
  // 0 (in) or 1 (out).
  if (request.direction > 1 || request.device >= static_cast<std::uint32_t>(PresentCount() * kPairsPerCard)) {
    answer.result = MMSYSERR_BADDEVICEID;
  } else if (!IsControlFormat(format)) {
    answer.result = MMSYSERR_ALLOCATED;
  } else {
    Direction direction = request.direction ? Direction::Out : Direction::In;
    // Device d is pair d % kPairsPerCard of the (d / kPairsPerCard)-th present card, which
    // SlotOfCard turns into a physical slot.
    int slot = SlotOfCard(static_cast<int>(request.device) / kPairsPerCard);
    answer.value = Token(direction, slot, static_cast<int>(request.device) % kPairsPerCard);
  }
  return answer;
}

Answer CardService::Message(const RequestHeader& request) {
  Answer answer;
  const std::uint32_t token = request.device;
  const Direction direction = request.direction ? Direction::Out : Direction::In;
  // The device field carries the token from Open; slot and pair come from its two low bytes.
  const int slot = (token >> 8) & 0xFF;
  const int pair = token & 0xFF;
  // Rebuilding the token from the decoded parts rejects stray bits and a direction that does not
  // match the handle: 0x5A010102 sent as input rebuilds to 0x5A000102 and fails.
  const bool valid = request.direction <= 1 && (token & 0xFF000000) == kTokenTag &&
                     token == Token(direction, slot, pair) && slot < kMaxCards && pair < kPairsPerCard;
  // Counted before the checks below, so refused messages on a valid handle still count by name.
  Count(valid ? MessageKind(direction, request.message) : "invalid handle");
  if (!valid) {
    answer.result = MMSYSERR_INVALHANDLE;
  } else if (!state_.cards[slot].present) {
    answer.result = MMSYSERR_NODRIVER;  // the card was unplugged
  } else if (request.dw2 != 0) {
    answer.result = MMSYSERR_INVALPARAM;
  } else {
    Target target{direction, slot, pair};
    answer.result = direction == Direction::In ? InputMessage(target, request.message, request.dw1)
                                               : OutputMessage(target, request.message, request.dw1);
  }
  return answer;
}

std::uint32_t CardService::InputMessage(const Target& target, std::uint32_t message, std::uint32_t dw1) {
  CardState& card = state_.cards[target.slot];
  const int pair = target.pair;
  // Index 0 of the middle dimension is the input side and 1 the output side, matching Peaks, which
  // indexes by direction == Out.
  Meter& meter = meters_[target.slot][0][pair];
  switch (message) {
    case WIDM_START_METERING:
    case WIDM_STOP_METERING:
      if (dw1 != 0) return MMSYSERR_INVALPARAM;
      // The message alone tells start from stop; TellMetering then updates the slot's flag for the
      // engine.
      meter.on = message == WIDM_START_METERING;
      TellMetering(target.slot);
      if (engine_) engine_->TakePeaks(Direction::In, target.slot, pair);  // measured from now on
      meter.lastPoll = clock_();
      return MMSYSERR_NOERROR;
    case WIDM_GET_PEAKS:
      return Peaks(target, dw1);
    default:
      break;
  }
  // The remaining messages concern the analog inputs: the S/PDIF input has no gain, source or
  // monitoring of its own.
  const bool known = message == WIDM_GET_INPUT_GAIN || message == WIDM_SET_INPUT_GAIN ||
                     message == WIDM_GET_PAIR_STATE || message == WIDM_SET_PAIR_STATE ||
                     message == WIDM_GET_MONITOR_LEVEL || message == WIDM_SET_MONITOR_LEVEL ||
                     message == WIDM_GET_MONITOR_PUNCH || message == WIDM_SET_MONITOR_PUNCH;
  // Unknown messages and the S/PDIF pair are refused before dw1 is read either as an address or as
  // a value.
  if (!known || pair == kSpdifPair) return MMSYSERR_NOTSUPPORTED;
  // For set messages dw1 packs the left value in its low word and the right in its high:
  // 0x40008000 sets left 0x8000 and right 0x4000.
  const std::uint16_t low = dw1 & 0xFFFF;
  const std::uint16_t high = dw1 >> 16;
  switch (message) {
    case WIDM_GET_INPUT_GAIN:
      // Get messages treat dw1 as a 16:16 address and return at once, so they never mark the state
      // dirty.
      return WriteWords(dw1, card.inputGain[2 * pair], card.inputGain[2 * pair + 1]);
    case WIDM_SET_INPUT_GAIN:
      card.inputGain[2 * pair] = low;
      card.inputGain[2 * pair + 1] = high;
      break;
    case WIDM_GET_PAIR_STATE:
      return WriteBlock(dw1, card.pairState[pair].data(), 4) ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
    // Example: dw1 0x44332211 gives the record bytes 0x11, 0x22, 0x33, 0x44 in that order.
    case WIDM_SET_PAIR_STATE: {
      // The record travels by value, its first byte in the lowest byte of the word.
      const std::array<std::uint8_t, 4> record = {static_cast<std::uint8_t>(dw1), static_cast<std::uint8_t>(dw1 >> 8),
                                                  static_cast<std::uint8_t>(dw1 >> 16),
                                                  static_cast<std::uint8_t>(dw1 >> 24)};
      // Line and mic are allowed on every analog pair, CD only on kCdPair.
      auto sourceOk = [pair](std::uint8_t source) {
        return source == kSourceLine || source == kSourceMic || (source == kSourceCd && pair == kCdPair);
      };
      // Play mute must be 0 or 1 and the monitor mode at most kMonitorOn; a failing record leaves
      // the stored one unchanged.
      if (!sourceOk(record[kLeftSource]) || !sourceOk(record[kRightSource]) || record[kPlayMute] > 1 ||
          record[kMonitorMode] > kMonitorOn) {
        return MMSYSERR_INVALPARAM;
      }
      card.pairState[pair] = record;
      break;
    }
    case WIDM_GET_MONITOR_LEVEL:
      return WriteWords(dw1, card.monitorLevel[2 * pair], card.monitorLevel[2 * pair + 1]);
    case WIDM_SET_MONITOR_LEVEL:
      card.monitorLevel[2 * pair] = low;
      card.monitorLevel[2 * pair + 1] = high;
      break;
    case WIDM_GET_MONITOR_PUNCH:
      return WriteWords(dw1, card.punch[pair][0], card.punch[pair][1]);
    case WIDM_SET_MONITOR_PUNCH:
      // Punch flags are stored as given; OutputLevel passes monitoring only while the first one is
      // 0.
      card.punch[pair] = {low, high};
      break;
  }
  // Reached only by the set branches, since every get returns above.
  dirty_ = true;
  return MMSYSERR_NOERROR;
}

std::uint32_t CardService::OutputMessage(const Target& target, std::uint32_t message, std::uint32_t dw1) {
  CardState& card = state_.cards[target.slot];
  // Output arrays are per channel: pair p has its left channel at 2p and its right at 2p+1.
  const int left = 2 * target.pair;
  Meter& meter = meters_[target.slot][1][target.pair];
  switch (message) {
    case WODM_START_METERING:
    case WODM_STOP_METERING:
      if (dw1 != 0) return MMSYSERR_INVALPARAM;
      meter.on = message == WODM_START_METERING;
      TellMetering(target.slot);
      if (engine_) engine_->TakePeaks(Direction::Out, target.slot, target.pair);  // measured from now on
      meter.lastPoll = clock_();
      return MMSYSERR_NOERROR;
    case WODM_GET_PEAKS:
      return Peaks(target, dw1);
    case WODM_GETVOLUME:
      return WriteWords(dw1, card.outputVolume[left], card.outputVolume[left + 1]);
    case WODM_SETVOLUME:
      // Volume and mute take any 16-bit word; no range is checked.
      card.outputVolume[left] = dw1 & 0xFFFF;
      card.outputVolume[left + 1] = dw1 >> 16;
      dirty_ = true;
      return MMSYSERR_NOERROR;
    case WODM_GET_OUTPUT_MUTE:
      return WriteWords(dw1, card.outputMute[left], card.outputMute[left + 1]);
    case WODM_SET_OUTPUT_MUTE:
      card.outputMute[left] = dw1 & 0xFFFF;
      card.outputMute[left + 1] = dw1 >> 16;
      dirty_ = true;
      return MMSYSERR_NOERROR;
    case WODM_GET_DEVNODE:
      // Writes the four bytes of the card's node number to the address in dw1.
      return WriteBlock(dw1, &card.devNode, 4) ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
    default:
      return MMSYSERR_NOTSUPPORTED;
  }
}

double CardService::InputLevel(int slot, int channel, double t) const {
  const CardState& card = state_.cards[slot];
  // Each input channel gets its own seed, four apart within the slot's block of 64, so channels
  // differ and adding the source moves to another programme.
  const std::uint32_t seed = static_cast<std::uint32_t>(slot * 64 + channel * 4);
  // Channels from kInputsPerCard on take a fixed 0.9 scale, with no gain or source.
  if (channel >= kInputsPerCard) return 0.9 * ProgrammeLevel(seed, t);  // the S/PDIF input
  const auto& record = card.pairState[channel / 2];
  const std::uint8_t source = record[channel % 2 == 0 ? kLeftSource : kRightSource];
  // 0x8000 gives gain 1.0 and 0xFFFF almost 2.0; with the mic source at 0x8000 the level is 0.45
  // times the programme.
  const double gain = card.inputGain[channel] / 32768.0;
  return SourceLevel(source) * gain * ProgrammeLevel(seed + source, t);
}

double CardService::OutputLevel(int slot, int channel, double t) const {
  const CardState& card = state_.cards[slot];
  // Any nonzero mute word silences the channel outright.
  if (card.outputMute[channel]) return 0;
  double level = 0;
  const int pair = channel / 2;
  const bool analog = pair < kAnalogPairs;
  // Digital pairs always play; an analog pair plays unless its play-mute byte is set.
  if (!analog || !card.pairState[pair][kPlayMute]) {
    level += 0.7 * ProgrammeLevel(static_cast<std::uint32_t>(slot * 64 + 48 + channel), t);
  }
  // What the inputs send to the outputs of their pair; monitoring on while recording or punching
  // in hears nothing, as nothing records here.
  if (analog && card.pairState[pair][kMonitorMode] == kMonitorOn && card.punch[pair][0] == 0) {
    level += InputLevel(slot, channel, t) * card.monitorLevel[channel] / 32768.0;
  }
  // Volume scales the sum: 0xFFFF keeps it, 0x8000 about halves it; at full volume with no
  // monitoring the level is 0.7 times the programme.
  return level * card.outputVolume[channel] / 65535.0;
}

std::uint32_t CardService::Peaks(const Target& target, std::uint32_t address) {
  // The bool direction == Out picks the middle index: 0 for input, 1 for output.
  Meter& meter = meters_[target.slot][target.direction == Direction::Out][target.pair];
  std::int32_t peaks[2] = {0, 0};
  const double now = clock_();
  // With the meter off both peaks stay 0 but are still written.
  if (meter.on && engine_) {
    const std::array<std::int32_t, 2> measured = engine_->TakePeaks(target.direction, target.slot, target.pair);
    peaks[0] = measured[0];
    peaks[1] = measured[1];
  } else if (meter.on) {
    // Without an engine, each side's peak is the synthesized level's peak over the interval since
    // the last poll.
    for (int side = 0; side < 2; ++side) {
      const int channel = 2 * target.pair + side;
      peaks[side] = PeakOver(meter.lastPoll, now, [&](double t) {
        return target.direction == Direction::In ? InputLevel(target.slot, channel, t)
                                                 : OutputLevel(target.slot, channel, t);
      });
    }
  }
  // On a failed write lastPoll is left alone, so the next poll covers the same interval again.
  if (!WriteBlock(address, peaks, sizeof peaks)) return MMSYSERR_INVALPARAM;
  if (meter.on) meter.lastPoll = now;
  return MMSYSERR_NOERROR;
}

std::uint32_t CardService::Config(std::uint32_t command, std::uint32_t address) {
  switch (command) {
    case CFG_GETSTATES: {
      // The full record is written, whether stored or built by States.
      auto states = States();
      return WriteBlock(address, states.data(), sizeof states) ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
    }
    case CFG_RECONFIGURABLE: {
      // 1 means reconfigurable, 0 while busy.
      const std::int32_t answer = state_.busy ? 0 : 1;
      return WriteBlock(address, &answer, sizeof answer) ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
    }
    case CFG_GETCONFIG:
      return WriteBlock(address, state_.config.data(), kConfigRecordSize) ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
    case CFG_SETCONFIG:
      // A failed read leaves the configuration unchanged and the state not dirty.
      if (!ReadBlock(address, state_.config.data(), kConfigRecordSize)) return MMSYSERR_INVALPARAM;
      dirty_ = true;
      return MMSYSERR_NOERROR;
    default:
      return MMSYSERR_NOTSUPPORTED;
  }
}

std::uint32_t CardService::Unplug(std::uint32_t slot) {
  // Unplugging an absent or out-of-range slot is refused; installedCards stays as it was.
  if (slot >= kMaxCards || !state_.cards[slot].present) return MMSYSERR_BADDEVICEID;
  state_.cards[slot].present = false;
  // The card's meters are cleared and the engine told, so nothing keeps metering an unplugged
  // card; its handles now get MMSYSERR_NODRIVER.
  for (auto& direction : meters_[slot]) direction.fill(Meter{});
  TellMetering(static_cast<int>(slot));
  dirty_ = true;
  return MMSYSERR_NOERROR;
}

std::uint32_t CardService::Plug(std::uint32_t slot) {
  // Plugging back keeps every value the card had; only presence changes, and its meters start off.
  if (slot >= kMaxCards || state_.cards[slot].present) return MMSYSERR_BADDEVICEID;
  state_.cards[slot].present = true;
  dirty_ = true;
  return MMSYSERR_NOERROR;
}

}  // namespace vcard
