#include "vcard/service/card_dsp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vcard/service/gain_laws.h"
#include "vcard/service/signal_model.h"

namespace vcard {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::array<float, CardDsp::kMaxFrames> kSilentRun{};

// The jack a source of an analog input reads, or -1 (only inputs 3 and 4 have a CD source).
int SourceJack(int input, int source) {
  switch (source) {
    case kSourceLine: return kJackLine + input;
    case kSourceMic: return kJackMic + input;
    default: return input / 2 == kCdPair ? kJackCd + input % 2 : -1;
  }
}

// The analog input a jack feeds, or -1 (S/PDIF in has no input gain).
int InputOfJack(int jack) {
  if (jack >= kJackSpdif) return -1;
  if (jack >= kJackCd) return 2 * kCdPair + jack - kJackCd;
  return jack >= kJackMic ? jack - kJackMic : jack;
}

// The demo programme of a jack: seed and loudness as the synthesized model gives its inputs.
std::uint32_t DemoSeed(int slot, int jack) {
  const auto base = static_cast<std::uint32_t>(slot * 64);
  if (jack >= kJackSpdif) return base + 4 * static_cast<std::uint32_t>(kInputsPerCard + jack - kJackSpdif);
  if (jack >= kJackCd) return base + 4 * static_cast<std::uint32_t>(2 * kCdPair + jack - kJackCd) + kSourceCd;
  if (jack >= kJackMic) return base + 4 * static_cast<std::uint32_t>(jack - kJackMic) + kSourceMic;
  return base + 4 * static_cast<std::uint32_t>(jack) + kSourceLine;
}
// Where the demo programme of a jack peaks on its record device, in dBFS, at the input gain a card
// is installed with: CD the loudest, line 1.5 dB and a microphone 6.5 dB below it (as such sources
// stand to each other), S/PDIF in as loud as CD. A first recording keeps 3 dB of headroom, and the
// input gain can still be turned up a little before it clips.
double DemoPeakDecibels(int jack) {
  if (jack >= kJackCd) return -3.0;  // CD and S/PDIF in
  if (jack >= kJackMic) return -9.5;
  return -4.5;
}

// A sample that is not a number or infinite, as silence.
inline float Sane(float x) { return std::fabs(x) <= 0x1.fffffep127f ? x : 0.0f; }

// The bits of every magnitude at or above infinity's: not a number or infinite.
constexpr std::uint32_t kInfinityBits = 0x7F800000u;

// dst = src * gain, the gain gliding.
void Scale(float* __restrict dst, const float* __restrict src, std::uint32_t frames, Glide gain) {
  for (int i = 0; i < static_cast<int>(frames); ++i) dst[i] = Sane(src[i]) * gain.At(i);
}

// dst += src * gain, gliding as Scale does.
void AddScaled(float* __restrict dst, const float* __restrict src, std::uint32_t frames, Glide gain) {
  for (int i = 0; i < static_cast<int>(frames); ++i) dst[i] += Sane(src[i]) * gain.At(i);
}

// The largest |sample| as 0..32767. Compares the bit patterns of the magnitudes, which order as
// the values do.
std::uint32_t PeakOf(const float* samples, std::uint32_t frames);

// Raises a peak that the service thread may take (and zero) at any moment: never lowers it.
void Raise(std::atomic<std::uint32_t>& peak, std::uint32_t value) {
  std::uint32_t seen = peak.load(std::memory_order_relaxed);
  while (value > seen && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

// The bits of |x|, which order as the magnitudes do.
inline std::uint32_t MagnitudeBits(float x) {
  std::uint32_t bits;
  std::memcpy(&bits, &x, 4);
  return bits & 0x7FFFFFFFu;
}

// 0..32767 of the largest magnitude's bits.
std::uint32_t PeakFromBits(std::uint32_t largest) {
  float magnitude;
  std::memcpy(&magnitude, &largest, 4);
  if (!(magnitude < 1.0f)) return 32767;
  return static_cast<std::uint32_t>(std::lround(magnitude * 32767.0f));
}

// The two loops every sample passes through are built for AVX2 too, chosen at load time where the
// processor has it.
#define ZELTO_DSP_CLONES __attribute__((target_clones("avx2", "default")))

ZELTO_DSP_CLONES std::uint32_t PeakOf(const float* samples, std::uint32_t frames) {
  std::uint32_t largest = 0;
  for (std::uint32_t i = 0; i < frames; ++i) largest = std::max(largest, MagnitudeBits(samples[i]));
  return PeakFromBits(largest);
}

// dst = a * ga + b * gb in one pass that also finds the largest magnitude's bits. The frames where
// a gain glides come first, then the steady rest, where a gain of 0 leaves its input out: a silent
// path writes exact zeros (+0.0), whatever its input holds. `careful`: samples that are not
// numbers or are infinite count as silence, and so does a result that overflows.
template <bool careful>
[[gnu::always_inline]] inline std::uint32_t Mix(float* __restrict dst, const float* __restrict a, Glide ga,
                                                const float* __restrict b, Glide gb, std::uint32_t frames) {
  auto in = [](float x) { return careful ? Sane(x) : x; };
  auto out = [](float x) { return careful ? Sane(x) : x; };
  std::uint32_t largest = 0;
  const std::uint32_t gliding = std::max(ga.length, gb.length);
  for (int i = 0; i < static_cast<int>(gliding); ++i) {
    // + 0: where both gains have reached 0, -0 becomes +0.
    dst[i] = out(in(a[i]) * ga.At(i) + in(b[i]) * gb.At(i) + 0.0f);
    largest = std::max(largest, MagnitudeBits(dst[i]));
  }
  // The steady rest, counted from its own start (loops from 0 vectorize best).
  float* __restrict to = dst + gliding;
  const float* __restrict p = a + gliding;
  const float* __restrict q = b + gliding;
  const std::uint32_t rest = frames - gliding;
  const float x = ga.end, y = gb.end;
  if (x == 0.0f && y == 0.0f) {
    std::memset(to, 0, rest * sizeof(float));
  } else if (y == 0.0f) {
    for (std::uint32_t i = 0; i < rest; ++i) {
      to[i] = out(in(p[i]) * x);
      largest = std::max(largest, MagnitudeBits(to[i]));
    }
  } else if (x == 0.0f) {
    for (std::uint32_t i = 0; i < rest; ++i) {
      to[i] = out(in(q[i]) * y);
      largest = std::max(largest, MagnitudeBits(to[i]));
    }
  } else {
    for (std::uint32_t i = 0; i < rest; ++i) {
      to[i] = out(in(p[i]) * x + in(q[i]) * y);
      largest = std::max(largest, MagnitudeBits(to[i]));
    }
  }
  return largest;
}

// Mix, and the peak of dst (0..32767). A sample that is not a number or infinite, in an input
// whose gain is not a steady 0, makes a result that is not finite either (NaN times anything,
// infinity times anything but 0 and plus anything), which the peak's pass sees: only then is the
// run mixed again, carefully. So such samples cost nothing until they come.
ZELTO_DSP_CLONES std::uint32_t MixPeak(float* __restrict dst, const float* __restrict a, Glide ga,
                                       const float* __restrict b, Glide gb, std::uint32_t frames) {
  std::uint32_t largest = Mix<false>(dst, a, ga, b, gb, frames);
  if (largest >= kInfinityBits) largest = Mix<true>(dst, a, ga, b, gb, frames);
  return PeakFromBits(largest);
}

}  // namespace

CardMix MixOf(const CardState& card) {
  CardMix mix;
  for (int input = 0; input < kInputsPerCard; ++input) {
    const int pair = input / 2;
    const auto& record = card.pairState[pair];
    const std::uint8_t source = record[input % 2 == 0 ? kLeftSource : kRightSource];
    if (SourceJack(input, source) >= 0) mix.source[input][source] = InputGain(card.inputGain[input]);
    const bool punch = card.punch[pair][input % 2] != 0;
    switch (record[kMonitorMode]) {
      case kMonitorOn: mix.monitoring[input] = punch ? Monitoring::OnPunch : Monitoring::On; break;
      case kMonitorOnRec: mix.monitoring[input] = Monitoring::OnRec; break;
      default: mix.monitoring[input] = Monitoring::Off;
    }
  }
  for (int output = 0; output < kOutputJacks; ++output) {
    const int pair = output / 2;
    const float level = card.outputMute[output] ? 0.0f : OutputGain(card.outputVolume[output]);
    const bool playMuted = pair < kAnalogPairs && card.pairState[pair][kPlayMute] != 0;
    mix.play[output] = playMuted ? 0.0f : level;
    if (output < kInputsPerCard) mix.monitor[output] = level * MonitorGain(card.monitorLevel[output]);
  }
  return mix;
}

CardDsp::CardDsp(int slot) : slot_(slot) {
  for (auto& peak : recordPeaks_) peak.store(0);
  for (auto& peak : outputPeaks_) peak.store(0);
  const CardState installed = DefaultCard(slot);
  for (int jack = 0; jack < kInputJacks; ++jack) {
    oscCos_[jack] = 1.0f;
    oscSin_[jack] = 0.0f;
    const int input = InputOfJack(jack);
    const double gain = input < 0 ? 1.0 : InputGain(installed.inputGain[input]);
    demoLoudness_[jack] = static_cast<float>(std::pow(10.0, DemoPeakDecibels(jack) / 20.0) / gain);
  }
}

std::array<std::int32_t, 2> CardDsp::TakePeaks(Direction direction, int pair) {
  auto& peaks = direction == Direction::In ? recordPeaks_ : outputPeaks_;
  return {static_cast<std::int32_t>(peaks[2 * pair].exchange(0, std::memory_order_relaxed)),
          static_cast<std::int32_t>(peaks[2 * pair + 1].exchange(0, std::memory_order_relaxed))};
}

void CardDsp::Process(const CardBuffers& buffers, std::uint32_t frames, std::uint32_t rate) {
  if (rate != rate_ && rate > 0) {
    rate_ = rate;
    glideFrames_ = GlideFrames(rate);
    for (int jack = 0; jack < kInputJacks; ++jack) {
      oscStepCos_[jack] = 0.0f;  // the oscillators are tuned again for the new rate
    }
  }
  // The gains' targets move only with a new mix or a change of what is recorded.
  const std::uint32_t recording = recording_.load(std::memory_order_relaxed);
  if (mix_.Take() || recording != aimedRecording_) {
    Aim(mix_.Current(), recording);
    aimedRecording_ = recording;
  }
  CardBuffers run = buffers;
  for (std::uint32_t done = 0; done < frames;) {
    const std::uint32_t length = std::min(frames - done, kMaxFrames);
    ProcessRun(run, length);
    done += length;
    for (auto& p : run.play) p = p ? p + length : nullptr;
    for (auto& p : run.jacks) p = p ? p + length : nullptr;
    for (auto& p : run.record) p = p ? p + length : nullptr;
    for (auto& p : run.outputs) p = p ? p + length : nullptr;
  }
}

// Sets every gain's target: the mix, and which pairs' record devices are being recorded.
void CardDsp::Aim(const CardMix& mix, std::uint32_t recording) {
  for (int input = 0; input < kInputsPerCard; ++input) {
    for (int source = 0; source < 3; ++source) source_[input][source].Aim(mix.source[input][source], glideFrames_);
  }
  for (int output = 0; output < kOutputJacks; ++output) {
    float play = mix.play[output];
    if (output < kInputsPerCard) {
      const Monitoring mode = mix.monitoring[output];
      const bool recorded = recording >> (output / 2) & 1u;
      const bool heard = mode == Monitoring::On || (recorded && mode != Monitoring::Off);
      if (mode == Monitoring::OnPunch && recorded) play = 0.0f;  // the input replaces the playback
      monitor_[output].Aim(heard ? mix.monitor[output] : 0.0f, glideFrames_);
    }
    play_[output].Aim(play, glideFrames_);
  }
}

void CardDsp::MakeDemo(int jack, std::uint32_t frames) {
  if (oscStepCos_[jack] == 0.0f) {
    // A tone per jack, spread over two octaves, so that a monitored demo is told apart by ear.
    const double hertz = 110.0 * std::pow(2.0, (jack % 10) / 5.0) * (jack >= kJackMic && jack < kJackCd ? 1.5 : 1.0);
    oscStepCos_[jack] = static_cast<float>(std::cos(2 * kPi * hertz / rate_));
    oscStepSin_[jack] = static_cast<float>(std::sin(2 * kPi * hertz / rate_));
  }
  const std::uint32_t seed = DemoSeed(slot_, jack);
  const float loudness = demoLoudness_[jack];
  const float from = demoLevel_[jack];
  const float to = loudness * static_cast<float>(ProgrammeLevel(seed, seconds_ + double(frames) / rate_));
  demoLevel_[jack] = to;
  float c = oscCos_[jack], s = oscSin_[jack];
  const float stepCos = oscStepCos_[jack], stepSin = oscStepSin_[jack];
  const float levelStep = (to - from) / static_cast<float>(frames);
  float* out = demoBuffer_[jack].data();
  for (std::uint32_t i = 0; i < frames; ++i) {
    const float next = c * stepCos - s * stepSin;
    s = s * stepCos + c * stepSin;
    c = next;
    out[i] = s * (from + levelStep * static_cast<float>(i + 1));
  }
  // Keeps the oscillator on the unit circle.
  const float norm = 1.0f / std::sqrt(c * c + s * s);
  oscCos_[jack] = c * norm;
  oscSin_[jack] = s * norm;
}

const float* CardDsp::Jack(const CardBuffers& buffers, int jack, std::uint32_t frames) {
  if (linkedJacks_.load(std::memory_order_relaxed) >> jack & 1u) {
    return buffers.jacks[jack] ? buffers.jacks[jack] : kSilentRun.data();
  }
  if (!demo_.load(std::memory_order_relaxed)) return kSilentRun.data();
  MakeDemo(jack, frames);
  return demoBuffer_[jack].data();
}

void CardDsp::ProcessRun(const CardBuffers& buffers, std::uint32_t frames) {
  // Recording pairs: each analog input's selected source times its gain (a source change
  // crossfades); S/PDIF in as it comes.
  std::array<float*, kDeviceChannels> record;
  for (int channel = 0; channel < kDeviceChannels; ++channel) {
    record[channel] = buffers.record[channel] ? buffers.record[channel] : recordScratch_[channel].data();
  }
  for (int input = 0; input < kInputsPerCard; ++input) {
    // The sources heard now; one but while a source change crossfades.
    std::array<Glide, 3> gains;
    std::array<const float*, 3> ins{};
    int heard = 0;
    for (int source = 0; source < 3; ++source) {
      const Glide g = source_[input][source].Run(frames);
      const int jack = SourceJack(input, source);
      if (g.SteadyAt(0.0f) || jack < 0) continue;
      gains[heard] = g;
      ins[heard++] = Jack(buffers, jack, frames);
    }
    std::uint32_t peak;
    if (heard == 0) {
      std::memset(record[input], 0, frames * sizeof(float));
      peak = 0;
    } else if (heard <= 2) {
      peak = MixPeak(record[input], ins[0], gains[0], heard == 2 ? ins[1] : ins[0],
                     heard == 2 ? gains[1] : Glide::Steady(0.0f), frames);
    } else {
      // Three sources at once (a source changed again mid-crossfade): rare, so always careful.
      Scale(record[input], ins[0], frames, gains[0]);
      AddScaled(record[input], ins[1], frames, gains[1]);
      AddScaled(record[input], ins[2], frames, gains[2]);
      for (std::uint32_t i = 0; i < frames; ++i) record[input][i] = Sane(record[input][i]);
      peak = PeakOf(record[input], frames);
    }
    Raise(recordPeaks_[input], peak);
  }
  for (int side = 0; side < 2; ++side) {
    const int channel = 2 * kSpdifPair + side;
    const float* in = Jack(buffers, kJackSpdif + side, frames);
    Raise(recordPeaks_[channel], MixPeak(record[channel], in, Glide::Steady(1.0f), in, Glide::Steady(0.0f), frames));
  }

  // Output jacks: playback times its gain, plus the monitored input.
  for (int output = 0; output < kOutputJacks; ++output) {
    float* out = buffers.outputs[output] ? buffers.outputs[output] : outputScratch_.data();
    const float* play = buffers.play[output] ? buffers.play[output] : kSilentRun.data();
    const Glide p = play_[output].Run(frames);
    if (output < kInputsPerCard) {
      const Glide m = monitor_[output].Run(frames);
      Raise(outputPeaks_[output], MixPeak(out, play, p, record[output], m, frames));
    } else {
      Raise(outputPeaks_[output], MixPeak(out, play, p, play, Glide::Steady(0.0f), frames));
    }
  }
  seconds_ += static_cast<double>(frames) / rate_;
}

}  // namespace vcard
