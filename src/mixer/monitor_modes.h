#pragma once
// How the buttons of the input monitor window map to what the card holds for a pair: the monitor
// mode (byte 3 of the pair state record), the play mute (byte 1) and two 16-bit punch flags.
//
//   pressed button   mode  punch flags     shown pressed when read
//   "On"             2     0, 0            mode 0 or 2 and the first punch flag 0
//   "OnPunch"        2     FFFF, FFFF      mode 2 and the first punch flag not 0
//   "OnRec"          1     FFFF, FFFF      mode 1
//   none of them     0     FFFF, FFFF
//   "Mute Play"      byte 1 is 1 while pressed; the punch flags go back as read
#include <cstdint>

#include "mixer/pair_state.h"

namespace mixer {

// A monitor button's kind, which is its Tag.
enum TMonitorButton { mbOn = 0, mbOnPunch = 1, mbOnRec = 2, mbMutePlay = 3 };

constexpr std::uint8_t kMonitorOff = 0;
constexpr std::uint8_t kMonitorOnRec = 1;
constexpr std::uint8_t kMonitorOn = 2;
constexpr std::uint16_t kPunchOff = 0;
constexpr std::uint16_t kPunchOn = 0xFFFF;

// The monitor mode that a mode button writes when it is now pressed or released.
std::uint8_t MonitorModeFor(TMonitorButton button, bool pressed);
// The value of both punch flags that a mode button writes.
std::uint16_t PunchFlagFor(TMonitorButton button, bool pressed);
// Whether a button shows pressed for what the card reports.
bool ShownPressed(TMonitorButton button, const TPairState& record, std::uint16_t firstPunchFlag);

// The pair that a monitor button stands for (0-based across cards), from its group index: the
// mode buttons of pair p have group index p + 1, the "Mute Play" button 32 + p.
int MonitorButtonPair(TMonitorButton button, int groupIndex);
constexpr int kMuteGroupBase = 32;

}  // namespace mixer
