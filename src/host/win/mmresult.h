/*
 * Defines MMRESULT as a plain UINT and the generic MMSYSERR_* codes that the wave-device and timer
 * calls answer, with zero meaning success.
 */
#pragma once
// Result codes shared by the multimedia services (wave devices, timers).
#include "host/win/types.h"

namespace win {

using MMRESULT = UINT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
// timeKillEvent answers this code for an identifier it does not know.
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

}  // namespace win
