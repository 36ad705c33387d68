/*
 * Applies a source button press to a copy of the pair record, keeping CD on both inputs or
 * neither.
 */
#include "mixer/pair_state.h"

namespace mixer {

TSourceChoice ChooseSource(TPairState record, int channel, TSourceKind kind) {
  if (kind == skCD || record.SourceOf(channel) == skCD) {
    record.LeftSource = kind;
    record.RightSource = kind;
    return {record, true};
  }
  record.SourceOf(channel) = kind;
  return {record, false};
}

}  // namespace mixer
