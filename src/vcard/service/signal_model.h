#pragma once
// The music the virtual card hears and plays: every input carries a lively programme (a beat with
// decaying hits, phrases that swell and fall, a quiet passage now and then, some grain), and every
// output plays one. A programme is a pure function of its seed and the time, so the peak since the
// last poll is the largest value of the level over that interval.
#include <cstdint>
#include <functional>

namespace vcard {

// Level of a programme at time t (seconds), 0 to 1.
double ProgrammeLevel(std::uint32_t seed, double t);

// Largest value of a level (1 is full scale) over [from, to], as a 0..32767 sample magnitude.
// An interval longer than a second is looked at over its last second.
std::int32_t PeakOver(double from, double to, const std::function<double(double t)>& level);

}  // namespace vcard
