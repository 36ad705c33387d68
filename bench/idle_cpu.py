#!/usr/bin/env python3
"""What an idle card costs: four cards, no client playing or recording, no mixer window open, the
card service linking card 1's outputs to a default sink as on a desktop. Reports, over a fixed time
(10 s by default) after the graph has settled, the share of one core that the card service and the
PipeWire server take, and how many cycles each card ran (0 when the graph suspends them).

    bench/idle_cpu.py [--build-dir build] [--seconds 10] [--settle 8] [--quantum 1024]

Runs in its own PipeWire session and on a fresh host folder; needs nothing of the desktop. Not
part of the test suite: a measurement.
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

CARDS = 4
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of a process so far, in seconds."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def service_pid(host):
    """The `vcard serve` process whose host folder is `host`."""
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            argv = (entry / "cmdline").read_bytes().split(b"\0")
            environ = (entry / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if len(argv) > 1 and argv[0].endswith(b"vcard") and argv[1] == b"serve" \
                and f"ZELTO_HOST={host}".encode() in environ:
            return int(entry.name)
    return None


def card_cycles(status):
    return [card.get("cycles", 0) for card in status.get("audio", {}).get("cards", [])]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.environ.get("ZELTO_BUILD_DIR", str(ROOT / "build")))
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--settle", type=float, default=8.0)
    parser.add_argument("--quantum", type=int, default=1024)
    args = parser.parse_args()
    bin_dir = Path(args.build_dir).resolve() / "bin"

    work = Path(tempfile.mkdtemp(prefix="zelto-idle-"))
    work.chmod(0o700)
    env = None
    with PipeWireSession(quantum=args.quantum) as session:
        try:
            host = work / "host"
            env = dict(os.environ, ZELTO_HOST=str(host), XDG_RUNTIME_DIR=str(work), **session.client_env())

            def vcard(*argv):
                return subprocess.run([str(bin_dir / "vcard"), *argv], env=env, capture_output=True, text=True,
                                      timeout=20, check=True).stdout

            session.add_null_sink("speakers")
            session.tool("wpctl", "set-default", "speakers")  # by name where wpctl takes one
            vcard("install", "--cards", str(CARDS))
            vcard("start")
            for card in range(1, CARDS + 1):
                if not session.wait_for_ports(f"zelto_card{card}_outputs", False, 10):
                    sys.exit(f"card {card}'s outputs did not appear in the graph:\n{vcard('status')}")
            time.sleep(args.settle)
            service = service_pid(host)
            server = next(p.pid for name, p in session.processes if name == "pipewire")
            before = (cpu_seconds(service), cpu_seconds(server), card_cycles(json.loads(vcard("status", "--json"))))
            started = time.monotonic()
            time.sleep(args.seconds)
            elapsed = time.monotonic() - started
            after = (cpu_seconds(service), cpu_seconds(server), card_cycles(json.loads(vcard("status", "--json"))))
            print(f"Four idle cards, quantum {args.quantum} at 48 kHz, {elapsed:.1f} s:")
            print(f"  card service: {100 * (after[0] - before[0]) / elapsed:.1f} % of a core")
            print(f"  PipeWire server: {100 * (after[1] - before[1]) / elapsed:.1f} % of a core")
            rates = [f"{(a - b) / elapsed:.0f}" for a, b in zip(after[2], before[2])]
            print(f"  cycles a second per card: {', '.join(rates)}")
        finally:
            if env is not None:
                subprocess.run([str(bin_dir / "vcard"), "stop"], env=env, capture_output=True, timeout=20)
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
