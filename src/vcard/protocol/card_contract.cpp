/*
 * Finds a configuration command's table entry by its code, or null when none has it.
 */
#include "vcard/protocol/card_contract.h"

namespace vcard {

const ConfigCommand* FindConfigCommand(win::UINT code) {
  for (const ConfigCommand& command : kConfigCommands) {
    if (command.code == code) return &command;
  }
  return nullptr;
}

}  // namespace vcard
