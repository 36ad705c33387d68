/*
 * Builds a lookup of the window's source buttons from their Tags and answers it by channel and
 * kind. Build resets the table to channels empty rows before scanning, so Button gives null for
 * everything until Build runs.
 */
#include "mixer/route_table.h"

#include <cstdio>

namespace mixer {

std::string RouteName(std::int32_t tag) {
  char name[16];
  std::snprintf(name, sizeof name, "Route%08X", static_cast<unsigned>(tag));
  return name;
}

void TRouteTable::Build(const forms::TComponent* window, int channels) {
  entries_.assign(static_cast<size_t>(channels), {});
  auto fill = [this, channels](int channel, int kind, forms::TSpeedButton* button) {
    // Tags whose channel lies outside the table are ignored.
    if (channel < 0 || channel >= channels) return;
    forms::TSpeedButton*& entry = entries_[static_cast<size_t>(channel)][static_cast<size_t>(kind)];
    if (entry == nullptr) entry = button;
  };
  for (int i = 0; i < window->ComponentCount(); ++i) {
    auto* button = dynamic_cast<forms::TSpeedButton*>(window->Components(i));
    if (button == nullptr) continue;
    const int channel = RouteChannel(button->Tag());
    const int kind = RouteKind(button->Tag());
    if (kind == skLine || kind == skMic) {
      fill(channel, kind, button);
    } else if (kind == skCD && channel % 2 == 0 && HasCD(channel)) {
      fill(channel, skCD, button);
      fill(channel + 1, skCD, button);
    }
  }
}

forms::TSpeedButton* TRouteTable::Button(int channel, int kind) const {
  if (channel < 0 || channel >= static_cast<int>(entries_.size()) || kind < 0 || kind >= kSourceKinds) return nullptr;
  return entries_[static_cast<size_t>(channel)][static_cast<size_t>(kind)];
}

}  // namespace mixer
