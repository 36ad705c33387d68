#pragma once
// What the PipeWire registry shows of the graph that the engine's links depend on: every port and
// every link, by global id. Kept up to date from the registry's events on the engine's loop
// thread; plain data, so that the link planner (link_plan.h) can be tried on tables of it.
#include <cstdint>
#include <map>
#include <string>

namespace vcard {

// A global id that names nothing (PipeWire's SPA_ID_INVALID).
inline constexpr std::uint32_t kNoId = 0xffffffffu;

struct RegistryPort {
  std::uint32_t node = kNoId;
  bool output = false;
  std::string name;     // port.name
  std::string channel;  // audio.channel
};

struct RegistryNode {
  std::string name;        // node.name
  std::string mediaClass;  // media.class
};

struct RegistryLink {
  std::uint32_t outNode = kNoId, outPort = kNoId, inNode = kNoId, inPort = kNoId;
};

struct RegistryMirror {
  std::map<std::uint32_t, RegistryNode> nodes;
  std::map<std::uint32_t, RegistryPort> ports;
  std::map<std::uint32_t, RegistryLink> links;

  // The port of `node` in that direction named `name`, or with channel `channel` when no name is
  // given; kNoId when the registry shows none.
  std::uint32_t FindPort(std::uint32_t node, bool output, const std::string& name, const std::string& channel) const;
  // The node of that name (the newest where two share it for a moment), or kNoId.
  std::uint32_t FindNode(const std::string& name) const;
  // Whether some link, ours or another client's, joins these two ports.
  bool Linked(std::uint32_t outPort, std::uint32_t inPort) const;
};

}  // namespace vcard
