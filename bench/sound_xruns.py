#!/usr/bin/env python3
"""Xruns of the card service's audio engine in a long run under load: four cards, all five mixer
windows open and metering, a sine playing into every card's "Analog Playback 1-2" and every card's
outputs linked to a sink, for a fixed time (60 s by default). Reports the engine's rate, quantum,
cycles and xruns as `vcard status --json` gives them at the start and at the end, how the card's
processing thread is scheduled, and (from pw-profiler) the cycles in which the whole graph came late,
which no client can help: a busy machine rather than the card.

Beside the cards' lost cycles it puts the machine's floor, measured in the same run:
- a bare SCHED_FIFO thread (`fifo_waker.py`, the card thread's priority) waking every period
  for the same time: its wake-ups more than a period late are periods the machine would have
  taken from any real-time thread;
- after the run, at each quantum of `--glitch-quanta` (forced with clock.force-quantum), a sine
  through card 1 (playback 3-4 to output 3) and the same sine through a plain null sink, both
  recorded for `--glitch-seconds`: the discontinuities (jumps, see the sound probe's `--sine`)
  of each.
On a machine shared with other work the figures move from run to run by more than any target:
compare the card with its floor within one run, and run it several times.

    bench/sound_xruns.py [--build-dir build] [--seconds 60] [--quantum 256]
                         [--glitch-quanta 32,256] [--glitch-seconds 6]

Runs in its own PipeWire session (private runtime folder and session bus, ended at the end) and on
a fresh host folder; needs nothing of the desktop. Not part of the test suite: a measurement.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "scripts"))
from pipewire_session import PipeWireSession  # noqa: E402
from zelto_automation import Program, wait_for  # noqa: E402

CARDS = 4
WINDOW_BOXES = ["chkAnalogInputs", "chkAnalogMonitors", "chkAnalogOutputs", "chkDigitalInputs", "chkDigitalOutputs"]


def engine_figures(status):
    """Every number in the status whose key names the engine's rate, quantum, cycles or xruns,
    wherever the status keeps it (key path -> value)."""
    found = {}

    def walk(value, path):
        if isinstance(value, dict):
            for key, inner in value.items():
                walk(inner, f"{path}.{key}" if path else key)
        elif isinstance(value, list):
            for i, inner in enumerate(value):
                walk(inner, f"{path}[{i}]")
        elif isinstance(value, (int, float)) and not isinstance(value, bool):
            last = path.rsplit(".", 1)[-1].lower()
            if any(word in last for word in ("xrun", "cycle", "quantum", "rate")):
                found[path] = value
    walk(status, "")
    return found


def late_graph_cycles(profile):
    """Cycles of the whole graph that came late, from pw-profiler's log: its first column (time since
    the driver's previous wake-up) and second (the cycle's end) are set to 1.4 periods when either
    went past 1.3 periods. Such a cycle is late for every client alike (the driver's own timer woke
    late, or something in the graph did not finish), which tells a busy machine from a card that
    misses cycles on its own. Returns (cycles, late cycles)."""
    cycles = late = 0
    if not profile.exists():
        return cycles, late
    for line in profile.read_text().splitlines():
        columns = line.split("\t")
        try:
            since_last, period = float(columns[0]), float(columns[3])
        except (IndexError, ValueError):
            continue
        cycles += 1
        if period > 0 and since_last >= 1.35 * period:
            late += 1
    return cycles, late


def lost_cycles(before, after):
    """Each card's xruns in the run, as "a, b, c, d" (each card's thread is held to the floor alone)."""
    return ", ".join(str(after[key] - before.get(key, 0)) for key in sorted(after) if key.lower().endswith("xruns"))


def discontinuities(bin_dir, env, seconds):
    """A sine through card 1 (playback 3-4, output 3) and through the plain null sink "plain",
    both recorded: (card jumps, plain jumps), or None when the probe did not measure."""
    argv = [str(bin_dir / "sound_probe"), "--skip-ms", "500", "--measure-ms", str(int(seconds * 1000)),
            "--timeout-ms", str(int(seconds * 1000) + 30000),
            "--play", "zelto_card1_play_34", "--tone", "0:1000:-6", "--tone", "1:1000:-6",
            "--play", "plain", "--tone", "0:1000:-6",
            "--record", "zelto_card1_outputs", "--channels", "10", "--sine", "1000",
            "--record", "plain", "--monitor", "--sine", "1000"]
    done = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=seconds + 60)
    answer = json.loads(done.stdout or "{}")
    if not answer.get("ok"):
        print(f"  the probe did not measure: {answer.get('error', done.stderr.strip())}")
        return None
    card, plain = answer["records"][0]["channels"][2], answer["records"][1]["channels"][0]
    if card["rms_dbfs"] < -20:
        print(f"  card 1's output 3 carries no sine ({card['rms_dbfs']} dBFS): is playback 3-4 routed to it?")
    return card["jumps"], plain["jumps"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.environ.get("ZELTO_BUILD_DIR", str(ROOT / "build")))
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--quantum", type=int, default=256)
    parser.add_argument("--glitch-quanta", default="32,256")
    parser.add_argument("--glitch-seconds", type=float, default=6.0)
    args = parser.parse_args()
    glitch_quanta = [int(q) for q in args.glitch_quanta.split(",") if q]
    bin_dir = Path(args.build_dir).resolve() / "bin"

    work = Path(tempfile.mkdtemp(prefix="zelto-xruns-"))
    work.chmod(0o700)
    manager = None
    probe = None
    env = None
    with PipeWireSession(quantum=args.quantum, min_quantum=min([args.quantum, *glitch_quanta])) as session:
        try:
            env = dict(os.environ, ZELTO_HOST=str(work / "host"), XDG_RUNTIME_DIR=str(work),
                       QT_QPA_PLATFORM="offscreen", **session.client_env())

            def vcard(*argv):
                return subprocess.run([str(bin_dir / "vcard"), *argv], env=env, capture_output=True, text=True,
                                      timeout=20, check=True).stdout

            vcard("install", "--cards", str(CARDS))
            vcard("start")
            # Card 1's outputs 1 and 2 go to the default sink by default; here only the links made
            # below count, and the plain sink measured beside the card must carry nothing of it.
            vcard("route", "none", "1", "1-2")
            for card in range(1, CARDS + 1):
                if not session.wait_for_ports(f"zelto_card{card}_outputs", False, 10):
                    sys.exit(f"card {card}'s outputs did not appear in the graph:\n{vcard('status')}")
            session.add_null_sink("speakers")
            session.add_null_sink("plain")
            for card in range(1, CARDS + 1):
                for side, channel in (("FL", 0), ("FR", 1)):
                    outs = session.ports(f"zelto_card{card}_outputs", False)
                    session.tool("pw-link", outs[channel], f"speakers:playback_{side}")

            manager = Program(bin_dir / "zelto95", env, work / "zelto95.sock", work / "zelto95.log")
            wait_for(lambda: manager.request(op="tray")["icons"])
            manager.request(op="tray", event="dblclick")
            for box in WINDOW_BOXES:
                manager.request(op="click", window="MixControlWnd", control=box)
            probe_args = [str(bin_dir / "sound_probe"), "--serve", "--life-ms", str(int(args.seconds * 1000) + 60000)]
            for card in range(1, CARDS + 1):
                probe_args += ["--play", f"zelto_card{card}_play_12", "--tone", "0:1000:-6", "--tone", "1:1000:-6"]
            probe = subprocess.Popen(probe_args, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            probe.stdin.write("measure\n")
            probe.stdin.flush()
            flowing = json.loads(probe.stdout.readline() or "{}")
            if not flowing.get("ok"):
                sys.exit(f"the sines do not play: {flowing}")

            profiler = subprocess.Popen(["pw-profiler", "-o", str(work / "profiler.log")], cwd=work, env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            before = engine_figures(json.loads(vcard("status", "--json")))
            period_ns = args.quantum * 1_000_000_000 // 48000
            waker = subprocess.Popen([sys.executable, str(ROOT / "bench" / "fifo_waker.py"), str(period_ns),
                                      str(args.seconds)], stdout=subprocess.PIPE, text=True)
            started = time.monotonic()
            time.sleep(args.seconds)
            elapsed = time.monotonic() - started
            floor = json.loads(waker.communicate(timeout=30)[0] or "{}")
            status = json.loads(vcard("status", "--json"))
            after = engine_figures(status)
            profiler.terminate()
            profiler.wait(timeout=10)
            graph_cycles, late = late_graph_cycles(work / "profiler.log")

            print(f"Four cards, five mixer windows metering, a sine into each card's playback 1-2, "
                  f"quantum {args.quantum} at 48 kHz, {elapsed:.1f} s:")
            print(f"  processing thread: {status.get('audio', {}).get('thread', 'not reported')}")
            print(f"  the whole graph (pw-profiler): {graph_cycles} cycles, {late} late for every client alike")
            for key in sorted(after):
                delta = after[key] - before.get(key, 0)
                grown = f"  (+{delta} in the run)" if any(w in key.lower() for w in ("xrun", "cycle")) else ""
                print(f"  {key} = {after[key]}{grown}")
            if not after:
                print("  vcard status --json names no rate, quantum, cycles or xruns: is the PipeWire engine running?")
                print(vcard("status"))
            print(f"  the cards' lost cycles (xruns, card by card): {lost_cycles(before, after)}; "
                  f"a bare {'SCHED_FIFO' if floor.get('fifo') else 'ordinary (no real-time priority granted)'} "
                  f"thread waking every {period_ns / 1e6:.2f} ms: {floor.get('late', '?')} of "
                  f"{floor.get('wakes', '?')} wake-ups more than a period late (worst {floor.get('worst_ms', '?')} ms)")
            for quantum in glitch_quanta:
                session.tool("pw-metadata", "-n", "settings", "0", "clock.force-quantum", str(quantum))
                time.sleep(1.0)
                jumps = discontinuities(bin_dir, env, args.glitch_seconds)
                if jumps:
                    print(f"  quantum {quantum}, {args.glitch_seconds:.0f} s of a 1 kHz sine: card 1's output 3 "
                          f"broke {jumps[0]} times, a plain null sink's monitor {jumps[1]} times")
            session.tool("pw-metadata", "-n", "settings", "0", "clock.force-quantum", "0")
        finally:
            if probe is not None:
                probe.stdin.close()
                try:
                    probe.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    probe.kill()
                    probe.wait(timeout=10)
            if manager is not None:
                manager.stop()
            if env is not None:
                subprocess.run([str(bin_dir / "vcard"), "stop"], env=env, capture_output=True, timeout=20)
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
