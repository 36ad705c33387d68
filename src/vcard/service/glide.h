#pragma once
// How a gain moves to a new value: in a straight line over a fixed time, whatever the graph's
// quantum, so that a change sounds the same at every cycle length (a glide over one cycle clicks
// at 32 frames and drags at 8192). A glide longer than a cycle goes on in the next ones.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vcard {

// The glide's time: 256 frames at 48 kHz (5⅓ ms), long enough that a full-scale step of gain
// makes no click, short enough that a fader or a mute answers at once.
inline constexpr double kGlideSeconds = 256.0 / 48000.0;

// Its length in frames at a rate (at least one).
inline std::uint32_t GlideFrames(std::uint32_t rate) {
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(rate * kGlideSeconds)));
}

// A gain over one run of frames: it moves by `step` a frame and reaches `end` at frame length - 1
// (counted from 0), then holds; a steady gain has length 0 (and step 0).
struct Glide {
  float step, end;
  std::uint32_t length;

  static constexpr Glide Steady(float gain) { return {0.0f, gain, 0}; }
  bool SteadyAt(float gain) const { return length == 0 && end == gain; }
  // Counted back from the end, so that the glide lands on `end` exactly (a gain of 0 is silence,
  // not a rest), and with no branch, so that the loops that use it are vectorized.
  float At(int i) const {
    return end - step * std::max(static_cast<float>(length) - static_cast<float>(i + 1), 0.0f);
  }
};

// One gain on the real-time thread: where it stands and where it is going.
class Ramp {
 public:
  // A new target starts a glide from where the gain stands; the same target changes nothing.
  void Aim(float target, std::uint32_t glideFrames) {
    if (target == target_) return;
    target_ = target;
    left_ = glideFrames;
    step_ = (target - now_) / static_cast<float>(glideFrames);
  }
  // The gain over the next run of frames, and moves on past it.
  Glide Run(std::uint32_t frames) {
    if (left_ == 0) return Glide::Steady(now_);
    const std::uint32_t length = std::min(left_, frames);
    const float end = length == left_ ? target_ : now_ + step_ * static_cast<float>(length);
    const Glide glide{step_, end, length};
    now_ = end;
    left_ -= length;
    return glide;
  }
  float Now() const { return now_; }

 private:
  float now_ = 0, target_ = 0, step_ = 0;
  std::uint32_t left_ = 0;
};

}  // namespace vcard
