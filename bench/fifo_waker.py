#!/usr/bin/env python3
"""A bare real-time thread, the machine's floor for xruns: it takes SCHED_FIFO at the priority the
card's processing thread gets (88) and wakes every period on CLOCK_MONOTONIC at absolute times,
as a graph driver's timer does, doing nothing else. A wake-up more than one period after its due
time is a period the machine would have lost to any real-time thread, the card's included.

    bench/fifo_waker.py PERIOD_NS SECONDS

Prints one JSON line: {"fifo": true, "wakes": N, "late": M, "worst_ms": W}; "fifo" is false where
the system grants no real-time priority (the figures are then an ordinary thread's).
"""
import ctypes
import json
import os
import sys
import time

CLOCK_MONOTONIC = 1
TIMER_ABSTIME = 1
PRIORITY = 88


class Timespec(ctypes.Structure):
    _fields_ = [("tv_sec", ctypes.c_long), ("tv_nsec", ctypes.c_long)]


def main():
    period_ns, seconds = int(sys.argv[1]), float(sys.argv[2])
    libc = ctypes.CDLL(None, use_errno=True)
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(PRIORITY))
        fifo = True
    except PermissionError:
        fifo = False
    wakes = late = 0
    worst = 0
    due = time.clock_gettime_ns(time.CLOCK_MONOTONIC) + period_ns
    end = due + int(seconds * 1e9)
    while due < end:
        libc.clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME,
                             ctypes.byref(Timespec(due // 1_000_000_000, due % 1_000_000_000)), None)
        behind = time.clock_gettime_ns(time.CLOCK_MONOTONIC) - due
        wakes += 1
        worst = max(worst, behind)
        if behind > period_ns:
            late += 1
            # As a driver does after an xrun: the lost periods are skipped, not caught up.
            due += (behind // period_ns) * period_ns
        due += period_ns
    print(json.dumps({"fifo": fifo, "wakes": wakes, "late": late, "worst_ms": round(worst / 1e6, 2)}))


if __name__ == "__main__":
    main()
