/*
 * Turns output routes into the text of the command line and the state file and back, and names
 * output pairs by their index; DefaultRoutes gives the routes a card starts with.
 */
#include "vcard/service/output_routes.h"

namespace vcard {
namespace {

const char* const kPairNames[kPairsPerCard] = {"1-2", "3-4", "5-6", "7-8", "spdif"};

}  // namespace

CardRoutes DefaultRoutes(int slot) {
  CardRoutes routes{};
  // Heard at once where the user listens, and nothing else doubled onto the speakers.
  if (slot == 0) routes[0].to = OutputRoute::To::DefaultSink;
  return routes;
}

std::string RouteText(const OutputRoute& route) {
  switch (route.to) {
    case OutputRoute::To::Nowhere:
      return "none";
    case OutputRoute::To::DefaultSink:
      return "default";
    case OutputRoute::To::Node:
      break;
  }
  // A node route's text is its bare name, so ParseRoute reads it back as a Node route unless the
  // name is "none" or "default".
  return route.node;
}

std::optional<OutputRoute> ParseRoute(const std::string& text) {
  if (text.empty() || text.find_first_of(" \t\r\n") != std::string::npos) return std::nullopt;
  if (text == "none") return OutputRoute{};
  if (text == "default") return OutputRoute{OutputRoute::To::DefaultSink, ""};
  return OutputRoute{OutputRoute::To::Node, text};
}

// An index out of range gives an empty name.
std::string OutputPairName(int pair) { return pair >= 0 && pair < kPairsPerCard ? kPairNames[pair] : ""; }

int ParseOutputPair(const std::string& text) {
  for (int pair = 0; pair < kPairsPerCard; ++pair) {
    if (text == kPairNames[pair]) return pair;
  }
  return -1;
}

}  // namespace vcard
