#pragma once
// One card's audio processing, in the audio graph's own cycle: the recording pairs (each input's
// selected source times its input gain; S/PDIF in passed through), the output jacks (playback
// times output level, plus the input pair's monitor mix) and the peaks the meters poll.
//
// Two threads meet here and nothing else: the service thread stores what the card's state means
// (Store) and takes peaks (TakePeaks); the graph's real-time thread runs Process. They share only
// atomics; Process allocates nothing, locks nothing, makes no system call and logs nothing.
//
// A stored mix reaches Process whole (never half of one change and half of the next), and every
// gain glides to its new value over a fixed time (glide.h), whatever the cycle's length. A sample
// that is not a number or is infinite is silence: it reaches no output and lights no meter; so is
// a result that would overflow (a finite sample near float's limit times a gain above 1).
#include <array>
#include <atomic>
#include <cstdint>

#include "vcard/protocol/card_contract.h"
#include "vcard/protocol/device_names.h"
#include "vcard/service/card_state.h"
#include "vcard/service/glide.h"
#include "vcard/service/handover.h"

namespace vcard {

// The card's jacks. Input jacks: line 1..8, mic 1..8, CD left/right, S/PDIF in left/right.
constexpr int kJackLine = 0;
constexpr int kJackMic = 8;
constexpr int kJackCd = 16;
constexpr int kJackSpdif = 18;
constexpr int kInputJacks = 20;
constexpr int kOutputJacks = kOutputsPerCard;  // analog out 1..8, S/PDIF out left/right
constexpr int kDeviceChannels = 2 * kPairsPerCard;  // a direction's wave devices, pair after pair

enum class Monitoring : std::uint8_t { Off, On, OnRec, OnPunch };

// What the card's state asks of the audio, as gains (plain values, made on the service thread).
struct CardMix {
  // Per analog input: the gain of each source (line, mic, CD); only the selected one is not 0.
  std::array<std::array<float, 3>, kInputsPerCard> source{};
  // Per analog output: the gain of the input of the same number heard there while monitoring
  // (monitor level times output level, 0 when the output is muted).
  std::array<float, kInputsPerCard> monitor{};
  std::array<Monitoring, kInputsPerCard> monitoring{};
  // Per output: the gain of its playback (output level; 0 when muted or the pair's play mute).
  std::array<float, kOutputJacks> play{};
};

CardMix MixOf(const CardState& card);

// The buffers of one cycle. A null input is silence (a null jack is a jack nothing is linked to);
// a null output is computed for the meters and dropped.
struct CardBuffers {
  std::array<const float*, kDeviceChannels> play{};  // playback devices: pair 1-2 L, R, ... S/PDIF L, R
  std::array<const float*, kInputJacks> jacks{};
  std::array<float*, kDeviceChannels> record{};      // record devices, the same order
  std::array<float*, kOutputJacks> outputs{};
};

class CardDsp {
 public:
  // The longest run Process takes at once; a longer cycle is processed in runs of this.
  static constexpr std::uint32_t kMaxFrames = 2048;

  explicit CardDsp(int slot);
  CardDsp(const CardDsp&) = delete;
  CardDsp& operator=(const CardDsp&) = delete;

  // --- service thread (one thread at a time) ---
  void Store(const CardMix& mix) { mix_.Publish(mix); }
  // Largest |sample| of each channel of a pair since the last take, as 0..32767; resets them.
  // Inputs: the recording pair; outputs: the output jacks (pair 5: S/PDIF).
  std::array<std::int32_t, 2> TakePeaks(Direction direction, int pair);

  // --- graph facts (the engine's loop thread) ---
  // Pairs whose record device is being recorded (bit p), input jacks something is linked to
  // (bit j), and whether unlinked jacks carry the demo programme.
  void SetRecording(std::uint32_t pairs) { recording_.store(pairs, std::memory_order_relaxed); }
  void SetLinkedJacks(std::uint32_t jacks) { linkedJacks_.store(jacks, std::memory_order_relaxed); }
  void SetDemo(bool on) { demo_.store(on, std::memory_order_relaxed); }
  std::uint32_t Recording() const { return recording_.load(std::memory_order_relaxed); }

  // --- real-time thread ---
  // Processes one cycle at the given rate.
  void Process(const CardBuffers& buffers, std::uint32_t frames, std::uint32_t rate);

 private:
  void Aim(const CardMix& mix, std::uint32_t recording);
  void ProcessRun(const CardBuffers& buffers, std::uint32_t frames);
  const float* Jack(const CardBuffers& buffers, int jack, std::uint32_t frames);
  void MakeDemo(int jack, std::uint32_t frames);

  const int slot_;
  // Shared with the service thread and the engine.
  Handover<CardMix> mix_;
  std::array<std::atomic<std::uint32_t>, kDeviceChannels> recordPeaks_;
  std::array<std::atomic<std::uint32_t>, kOutputJacks> outputPeaks_;
  std::atomic<std::uint32_t> recording_{0};
  std::atomic<std::uint32_t> linkedJacks_{0};
  std::atomic<bool> demo_{true};

  // The demo programme's loudness per jack (made once).
  std::array<float, kInputJacks> demoLoudness_{};

  // The real-time thread's own: the gains, the demo programme's clock and oscillators, and
  // room for what has no buffer of its own.
  std::array<std::array<Ramp, 3>, kInputsPerCard> source_{};
  std::array<Ramp, kInputsPerCard> monitor_{};
  std::array<Ramp, kOutputJacks> play_{};
  std::uint32_t rate_ = 48000;
  std::uint32_t glideFrames_ = GlideFrames(48000);
  std::uint32_t aimedRecording_ = 0;
  double seconds_ = 0;
  std::array<float, kInputJacks> demoLevel_{};
  std::array<float, kInputJacks> oscCos_{}, oscSin_{}, oscStepCos_{}, oscStepSin_{};
  std::array<std::array<float, kMaxFrames>, kInputJacks> demoBuffer_{};
  std::array<std::array<float, kMaxFrames>, kDeviceChannels> recordScratch_{};
  std::array<float, kMaxFrames> outputScratch_{};
};

}  // namespace vcard
