#include "vcard/service/node_plan.h"

namespace vcard {

NodeStep PlanNodes(int slot, const CardNodesState& state, int wanted) {
  NodeStep step;
  const std::string card = "card " + std::to_string(slot + 1);
  if (state.built && state.remake) {
    step.remove = true;
    step.event = card + ": the server handed a port memory that cannot be read; nodes made again";
  } else if (state.built && wanted != state.driverCard) {
    step.remove = true;
    if (wanted < 0) step.event = card + " unplugged: its nodes removed";
  }
  if ((!state.built || step.remove) && wanted >= 0) step.make = CardGraphOf(slot, wanted);
  return step;
}

}  // namespace vcard
