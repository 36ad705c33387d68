#include "vcard/service/signal_model.h"

#include <algorithm>
#include <cmath>

namespace vcard {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep = 0.005;  // the level is looked at every 5 ms of an interval

// A hash of seed and a frame number to 0..1: the grain of the signal.
double Grain(std::uint32_t seed, std::int64_t frame) {
  std::uint64_t x = (static_cast<std::uint64_t>(seed) << 32) ^ static_cast<std::uint64_t>(frame);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return static_cast<double>(x & 0xFFFF) / 65535.0;
}

}  // namespace

double ProgrammeLevel(std::uint32_t seed, double t) {
  const double tempo = 1.6 + 0.1 * (seed % 7);         // beats per second
  const double phrase = 5.0 + (seed % 5);              // seconds per phrase
  const double beatPhase = std::fmod(t * tempo + 0.13 * seed, 1.0);
  const double hit = std::exp(-6.0 * beatPhase);
  const double swell = 0.5 + 0.5 * std::sin(2 * kPi * (t / phrase + 0.07 * seed));
  const double grain = Grain(seed, static_cast<std::int64_t>(std::floor(t * 50)));
  // Every fourth phrase is a quiet passage.
  const bool quiet = static_cast<std::int64_t>(std::floor(t / phrase + seed)) % 4 == 3;
  const double level = (0.12 + 0.5 * hit + 0.25 * swell + 0.13 * grain) * (quiet ? 0.3 : 1.0);
  return std::clamp(level, 0.0, 1.0);
}

std::int32_t PeakOver(double from, double to, const std::function<double(double t)>& level) {
  from = std::max(from, to - 1.0);
  double peak = level(to);
  for (double t = from; t < to; t += kStep) peak = std::max(peak, level(t));
  return static_cast<std::int32_t>(std::lround(std::clamp(peak, 0.0, 1.0) * 32767));
}

}  // namespace vcard
