/*
 * Maps the input monitor buttons to the pair state record and punch flags in both directions: the
 * values a press or release writes, and whether the card's values show a button pressed.
 */
#include "mixer/monitor_modes.h"

namespace mixer {

std::uint8_t MonitorModeFor(TMonitorButton button, bool pressed) {
  if (!pressed) return kMonitorOff;
  return button == mbOnRec ? kMonitorOnRec : kMonitorOn;
}

std::uint16_t PunchFlagFor(TMonitorButton button, bool pressed) {
  return button == mbOn && pressed ? kPunchOff : kPunchOn;
}

bool ShownPressed(TMonitorButton button, const TPairState& record, std::uint16_t firstPunchFlag) {
  switch (button) {
    case mbOn:
      return (record.MonitorMode == kMonitorOff || record.MonitorMode == kMonitorOn) && firstPunchFlag == 0;
    case mbOnPunch:
      return record.MonitorMode == kMonitorOn && firstPunchFlag != 0;
    case mbOnRec:
      return record.MonitorMode == kMonitorOnRec;
    case mbMutePlay:
      return record.PlayMute != 0;
  }
  return false;
}

int MonitorButtonPair(TMonitorButton button, int groupIndex) {
  // Group index 5 gives pair 4 for a mode button; group index 36 gives pair 4 for "Mute Play".
  return button == mbMutePlay ? groupIndex - kMuteGroupBase : groupIndex - 1;
}

}  // namespace mixer
