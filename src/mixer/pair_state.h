#pragma once
// The card's state record of an analog input pair: four bytes that the analog input window (the
// two sources) and the input monitor window (play mute and monitor mode) both write. The record
// travels to the driver by value, its first byte in the lowest byte of the word, and comes back
// into a driver-shared block.
#include <cstdint>

namespace mixer {

// Where an input takes its signal from; also bits 16 to 23 of a source button's Tag.
enum TSourceKind : std::uint8_t { skLine = 0, skMic = 1, skCD = 2 };
constexpr int kSourceKinds = 3;

struct TPairState {
  std::uint8_t LeftSource = skLine;
  std::uint8_t PlayMute = 0;  // 1 when the pair's playback is muted
  std::uint8_t RightSource = skLine;
  std::uint8_t MonitorMode = 0;

  static TPairState FromValue(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  }
  // The record as the first parameter of WIDM_SET_PAIR_STATE.
  std::uint32_t Value() const {
    return LeftSource | (PlayMute << 8) | (RightSource << 16) | (static_cast<std::uint32_t>(MonitorMode) << 24);
  }
  // The source byte of a channel: the left input's for an even channel index, the right one's for
  // an odd one.
  std::uint8_t& SourceOf(int channel) { return channel % 2 == 0 ? LeftSource : RightSource; }
  std::uint8_t SourceOf(int channel) const { return channel % 2 == 0 ? LeftSource : RightSource; }
  bool OnCD() const { return LeftSource == skCD || RightSource == skCD; }

  bool operator==(const TPairState&) const = default;
};
static_assert(sizeof(TPairState) == 4, "the record is exactly the driver's four bytes");

// Records of up to four cards' sixteen pairs, pair p at byte offset 4 * p.
constexpr int kPairStateBlockSize = 80;

// What a pressed source button (channel, kind) makes of its pair's record. CD takes both inputs;
// leaving CD takes both inputs to the new kind; otherwise only the channel's own input changes.
// `bothInputs` tells whether the window must show the kind on both inputs of the pair.
struct TSourceChoice {
  TPairState record;
  bool bothInputs;
};
TSourceChoice ChooseSource(TPairState record, int channel, TSourceKind kind);

}  // namespace mixer
