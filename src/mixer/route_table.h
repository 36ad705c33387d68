#pragma once
// The source buttons of the analog input window by channel and kind. A source button's Tag holds
// its channel index in the low 16 bits and its source kind in bits 16 to 23; the CD button carries
// the left channel of its pair and serves both channels. Only the second pair of a card (channels
// 2 and 3 of the card) can take CD.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/forms/speedbutton.h"
#include "mixer/pair_state.h"

namespace mixer {

constexpr std::int32_t RouteTag(int channel, TSourceKind kind) { return (kind << 16) | channel; }
constexpr int RouteChannel(std::int32_t tag) { return tag & 0xFFFF; }
constexpr int RouteKind(std::int32_t tag) { return (tag >> 16) & 0xFF; }
// "Route" and the Tag as eight upper-case hexadecimal digits: Route0002000A.
std::string RouteName(std::int32_t tag);
// Whether a channel (0 to 31) lies on a pair that can take CD.
constexpr bool HasCD(int channel) { return channel % 8 == 2 || channel % 8 == 3; }

class TRouteTable {
 public:
  // Finds the buttons among the speed buttons that the window owns, in ownership order; the first
  // match counts. Channels without a button of a kind get none.
  void Build(const forms::TComponent* window, int channels);
  // The button of a channel and kind, or null (CD on a pair without CD, a kind out of range).
  forms::TSpeedButton* Button(int channel, int kind) const;

 private:
  std::vector<std::array<forms::TSpeedButton*, kSourceKinds>> entries_;
};

}  // namespace mixer
