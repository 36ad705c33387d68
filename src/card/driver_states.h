#pragma once
// The driver's state record and the German message for each of its state codes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace card {

// The answer of `getstates`: five signed 32-bit states. Card states end at the first 0.
struct TDriverStates {
  std::int32_t Global = 0;
  std::int32_t Card[4] = {0, 0, 0, 0};
};
static_assert(sizeof(TDriverStates) == 20);

constexpr std::int32_t kStateReady = 1;
constexpr std::int32_t kStateModuleNotLoaded = -17;
constexpr std::int32_t kStateWrongModuleVersion = -27;

struct TDriverMessage {
  std::string Text;
  std::string Caption;
  unsigned Icon;  // MB_ICONERROR or MB_ICONINFORMATION

  bool operator==(const TDriverMessage&) const = default;
};

// The message for a state code, with the card number for card texts; none for 1, 0 and -50.
std::optional<TDriverMessage> DriverErrorMessage(int cardNumber, std::int32_t code);

// The messages the startup check shows for a state record, in order.
std::vector<TDriverMessage> DriverStateMessages(const TDriverStates& states);

// Shows the message for a code in a box without owner; true when a box was shown.
bool ShowDriverError(int cardNumber, std::int32_t code);

// Shows every failure that the state record reports. The caller then looks at the global state.
void CheckDriverStates(const TDriverStates& states);

}  // namespace card
