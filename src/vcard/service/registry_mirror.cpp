/*
 * Lookups over the mirror's three id-keyed maps. Each one walks its whole map in ascending id
 * order, compares fields and returns kNoId or false on a miss.
 */
#include "vcard/service/registry_mirror.h"

namespace vcard {

std::uint32_t RegistryMirror::FindPort(std::uint32_t node, bool output, const std::string& name,
                                       const std::string& channel) const {
  for (const auto& [id, port] : ports) {
    // An empty name switches the test to the channel, as in FindPort(node, true, "", "AUX3").
    if (port.node == node && port.output == output && (name.empty() ? port.channel == channel : port.name == name)) {
      return id;
    }
  }
  return kNoId;
}

std::uint32_t RegistryMirror::FindNode(const std::string& name) const {
  std::uint32_t found = kNoId;
  for (const auto& [id, node] : nodes) {
    // The loop does not stop at the first match, so the highest id of a shared name wins.
    if (node.name == name) found = id;
  }
  return found;
}

bool RegistryMirror::Linked(std::uint32_t outPort, std::uint32_t inPort) const {
  for (const auto& [id, link] : links) {
    if (link.outPort == outPort && link.inPort == inPort) return true;
  }
  return false;
}

}  // namespace vcard
