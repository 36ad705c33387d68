#pragma once
// What the sound probe measures on a channel: level, peak and the frequency of a sine, from the
// samples of a bounded window. Pure and header-only, so that the probe's real-time thread can run
// it (Add allocates nothing) and unit tests can check it on known signals.
//
// A loaded test machine drops a cycle now and then (an xrun leaves a cycle of silence). The level
// and frequency are therefore the medians over 20 ms blocks, which one lost cycle does not move;
// the peak is over the whole window, so silence checks see any sample that is not silent.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zelto::test {

// dBFS of a linear amplitude; silence (0) reads as kSilenceDb, well below any real measurement.
inline constexpr double kSilenceDb = -200.0;
inline double AmplitudeToDb(double amplitude) { return amplitude > 0 ? 20.0 * std::log10(amplitude) : kSilenceDb; }
inline double DbToAmplitude(double db) { return std::pow(10.0, db / 20.0); }

// The RMS of a sine is 1/sqrt(2) of its peak: 3.0103 dB below it.
inline constexpr double kSineRmsBelowPeakDb = 3.0102999566398120;

class ChannelStats {
 public:
  static constexpr int kMaxBlocks = 1000;  // 20 s of 20 ms blocks

  // blockFrames: the frames of one block (20 ms at the stream's rate).
  explicit ChannelStats(int blockFrames = 960, double rate = 48000) : blockFrames_(blockFrames), rate_(rate) {}

  void Add(float sample) {
    const double s = sample;
    if (checkSine_) CheckSine(s);
    const double a = std::fabs(s);
    if (a > peak_) peak_ = a;
    ++count_;
    blockSquares_ += s * s;
    // An upward zero crossing, with a dead band so that noise around silence does not count.
    if (s > kBand && below_) {
      if (firstCrossing_ < 0) firstCrossing_ = inBlock_;
      lastCrossing_ = inBlock_;
      ++crossings_;
      below_ = false;
    } else if (s < -kBand) {
      below_ = true;
    }
    if (++inBlock_ == blockFrames_) CloseBlock();
  }

  // The channel carries a sine of `hz` (or silence): from here on every sample is checked against
  // the two before it. A sine satisfies x[n] = 2 cos(w) x[n-1] - x[n-2] exactly; a sample that
  // misses that by more than 1 % of the peak so far (at least -80 dBFS) is a jump: a gap, a
  // repeated or skipped piece, or samples that are not the sine at all. A non-finite sample is
  // one too.
  void ExpectSine(double hz) {
    twoCos_ = 2.0 * std::cos(2.0 * 3.14159265358979323846 * hz / rate_);
    checkSine_ = true;
  }

  std::uint64_t Count() const { return count_; }
  // Jumps counted once each (the samples right after a jump still feel it and are not counted).
  int Jumps() const { return jumps_; }
  int Blocks() const { return blocks_; }
  double Peak() const { return peak_; }
  double PeakDb() const { return AmplitudeToDb(peak_); }
  // The median of the blocks' RMS, in dBFS (silence without a whole block).
  double RmsDb() const { return AmplitudeToDb(Median(blockRms_)); }
  // The median of the blocks' frequencies (0 for a block without two crossings: a block holds
  // two cycles from 100 Hz up).
  double Frequency() const { return Median(blockHz_); }
  // Blocks more than 3 dB below the median: cycles the graph lost while measuring.
  int Dropouts() const {
    const double median = Median(blockRms_);
    int n = 0;
    for (int i = 0; i < blocks_; ++i) n += blockRms_[i] < median * 0.7071 ? 1 : 0;
    return n;
  }

 private:
  static constexpr double kBand = 1e-4;  // -80 dBFS

  void CheckSine(double s) {
    if (count_ >= 2) {
      const double miss = std::fabs(s - twoCos_ * previous_[0] + previous_[1]);
      const double limit = std::max(kBand, 0.01 * peak_);
      const bool jump = !std::isfinite(s) || !(miss <= limit);
      if (jump && sinceJump_ > 2) ++jumps_;
      sinceJump_ = jump ? 0 : sinceJump_ + 1;
    }
    previous_[1] = previous_[0];
    previous_[0] = std::isfinite(s) ? s : 0.0;
  }

  void CloseBlock() {
    if (blocks_ < kMaxBlocks) {
      blockRms_[blocks_] = std::sqrt(blockSquares_ / blockFrames_);
      blockHz_[blocks_] = crossings_ >= 2 && lastCrossing_ > firstCrossing_
                              ? static_cast<double>(crossings_ - 1) * rate_ / (lastCrossing_ - firstCrossing_)
                              : 0.0;
      ++blocks_;
    }
    blockSquares_ = 0;
    inBlock_ = 0;
    crossings_ = 0;
    firstCrossing_ = lastCrossing_ = -1;
  }

  double Median(const std::array<double, kMaxBlocks>& values) const {
    if (blocks_ == 0) return 0.0;
    std::vector<double> v(values.begin(), values.begin() + blocks_);
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  }

  int blockFrames_;
  double rate_;
  bool checkSine_ = false;
  double twoCos_ = 0;
  double previous_[2] = {0, 0};
  int sinceJump_ = 3;
  int jumps_ = 0;
  double peak_ = 0;
  std::uint64_t count_ = 0;
  double blockSquares_ = 0;
  int inBlock_ = 0;
  int crossings_ = 0;
  int firstCrossing_ = -1;
  int lastCrossing_ = -1;
  bool below_ = false;
  int blocks_ = 0;
  std::array<double, kMaxBlocks> blockRms_{};
  std::array<double, kMaxBlocks> blockHz_{};
};

// A sine by phase accumulation in double precision: exact frequency over any length.
class SineGenerator {
 public:
  SineGenerator() = default;
  SineGenerator(double frequency, double levelDb, double rate)
      : step_(2.0 * kPi * frequency / rate), amplitude_(DbToAmplitude(levelDb)) {}
  float Next() {
    const float value = static_cast<float>(amplitude_ * std::sin(phase_));
    phase_ += step_;
    if (phase_ >= 2.0 * kPi) phase_ -= 2.0 * kPi;
    return value;
  }

 private:
  static constexpr double kPi = 3.14159265358979323846;
  double phase_ = 0;
  double step_ = 0;
  double amplitude_ = 0;
};

}  // namespace zelto::test
