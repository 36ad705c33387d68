#pragma once
// Multimedia timers. Every callback runs on one host timer thread (never the user-interface
// thread); a callback is expected to do nothing but post a message. timeKillEvent guarantees that
// the callback does not run after it returns (it waits for a running callback of another thread)
// and that a message that callback posted and that is still queued is dropped, so a timer killed
// from its own window's handler never ticks again.
#include "host/win/gui/messages.h"
#include "host/win/mmresult.h"

namespace win {

using LPTIMECALLBACK = void (*)(UINT timerId, UINT msg, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);

constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;
constexpr MMRESULT TIMERR_NOERROR = 0;

// Starts a timer that calls `callback` after `delay` milliseconds, and every `delay` milliseconds
// with TIME_PERIODIC. Answers the timer's identifier (never 0, never reused), or 0 on failure
// (a delay of 0 or no callback).
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Stops the timer. TIMERR_NOERROR, or MMSYSERR_INVALPARAM for an unknown identifier.
MMRESULT timeKillEvent(UINT timerId);

namespace host {
// The timer whose callback the calling thread is running, or 0; the queue tags posted messages
// with it so that killing the timer drops them.
UINT RunningTimer();
// True while the timer exists.
bool TimerAlive(UINT timerId);
}  // namespace host

}  // namespace win
