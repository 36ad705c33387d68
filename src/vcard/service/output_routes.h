#pragma once
// Where a card's output pairs are heard: each pair (analog outputs 1-2, 3-4, 5-6, 7-8, S/PDIF out)
// goes to the desktop's default sink, to a sink named by its node.name, or nowhere. The routes are
// part of the card service's saved state (card_state.h), so they hold across logins; by default
// card 1's analog outputs 1 and 2 go to the default sink and everything else nowhere.
#include <array>
#include <optional>
#include <string>

#include "vcard/protocol/card_contract.h"

namespace vcard {

struct OutputRoute {
  enum class To { Nowhere, DefaultSink, Node };
  To to = To::Nowhere;
  std::string node;  // with To::Node

  bool operator==(const OutputRoute&) const = default;
};

using CardRoutes = std::array<OutputRoute, kPairsPerCard>;

CardRoutes DefaultRoutes(int slot);

// "none", "default", or the node's name: the form of the command line and the state file.
std::string RouteText(const OutputRoute& route);
// Nothing for an empty text or one with white space (node names have none).
std::optional<OutputRoute> ParseRoute(const std::string& text);

// An output pair as the user names it: "1-2", "3-4", "5-6", "7-8", "spdif".
std::string OutputPairName(int pair);
// -1 when the text names no output pair.
int ParseOutputPair(const std::string& text);

}  // namespace vcard
