#include "vcard/service/node_plan.h"

namespace vcard {

NodeStep PlanNodes(int slot, const CardNodesState& state, bool present) {
  NodeStep step;
  const std::string card = "card " + std::to_string(slot + 1);
  if (state.built && state.remake) {
    step.remove = true;
    step.event = card + ": the server handed a port memory that cannot be read; nodes made again";
  } else if (state.built && !present) {
    step.remove = true;
    step.event = card + " unplugged: its nodes removed";
  }
  // Named as the driver names the card while every card before it is present.
  if ((!state.built || step.remove) && present) step.make = CardGraphOf(slot, slot);
  return step;
}

}  // namespace vcard
