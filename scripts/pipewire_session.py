"""A private PipeWire session for the scripts (the tour, the xrun measurement): its own runtime
folder, a private session bus, the PipeWire server and WirePlumber, started as child processes and
ended by their process ids. Every wait is bounded.

    with PipeWireSession() as session:
        env = dict(os.environ, **session.client_env())   # programs started with env are its clients
        session.add_null_sink("speakers")

The graph runs at 48 kHz in cycles of `quantum` frames (1024 by default: a machine busy with other
work then loses no cycles); `min_quantum` (the quantum itself by default) is the shortest cycle a
client or `clock.force-quantum` may ask for.
"""
import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

WAIT = 20.0  # seconds: the bound of every wait for the session


class SessionError(Exception):
    pass


def missing_programs():
    """The session's programs that are not installed (scripts/deps installs them)."""
    return [p for p in ("dbus-daemon", "pipewire", "wireplumber", "pw-cli", "pw-link") if shutil.which(p) is None]


class PipeWireSession:
    def __init__(self, quantum=1024, min_quantum=None):
        self.quantum = quantum
        self.min_quantum = min_quantum or quantum
        self.root = None
        self.processes = []  # (name, Popen), in the order started
        self.env = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        missing = missing_programs()
        if missing:
            raise SessionError(f"not installed: {', '.join(missing)} (scripts/deps installs them)")
        self.root = Path(tempfile.mkdtemp(prefix="zelto-pipewire-"))
        for sub in ("runtime", "config", "state", "data"):
            (self.root / sub).mkdir(mode=0o700)
        conf = self.root / "config" / "pipewire" / "pipewire.conf.d"
        conf.mkdir(parents=True)
        (conf / "zelto.conf").write_text(
            f"context.properties = {{\n  default.clock.quantum = {self.quantum}\n"
            f"  default.clock.min-quantum = {self.min_quantum}\n}}\n")
        env = {k: v for k, v in os.environ.items()
               if k not in ("DBUS_SESSION_BUS_ADDRESS", "PIPEWIRE_REMOTE", "DISPLAY", "WAYLAND_DISPLAY")}
        env.update(XDG_RUNTIME_DIR=str(self.runtime), PIPEWIRE_RUNTIME_DIR=str(self.runtime),
                   XDG_CONFIG_HOME=str(self.root / "config"), XDG_STATE_HOME=str(self.root / "state"),
                   XDG_DATA_HOME=str(self.root / "data"))
        self.env = env
        bus = self._spawn("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE)
        address = self._read_line(bus)
        if not address:
            raise SessionError("the session bus did not start\n" + self.log_tail())
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        server = self._spawn("pipewire", ["pipewire"])
        if not self._wait(lambda: (self.runtime / "pipewire-0").exists() or server.poll() is not None) \
                or server.poll() is not None:
            raise SessionError("the PipeWire server did not start\n" + self.log_tail())
        self._spawn("wireplumber", ["wireplumber"])
        if not self.add_null_sink("zelto_session_ready"):
            raise SessionError("WirePlumber did not configure a null sink\n" + self.log_tail())

    @property
    def runtime(self):
        return self.root / "runtime"

    def client_env(self):
        """What makes a program a client of this session."""
        return {"PIPEWIRE_RUNTIME_DIR": str(self.runtime)}

    def tool(self, *argv, timeout=10.0):
        """Runs a PipeWire tool against the session; answers its standard output ('' on failure)."""
        try:
            done = subprocess.run(list(argv), env=self.env, capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return ""
        return done.stdout if done.returncode == 0 else ""

    def ports(self, node, inputs):
        listed = self.tool("pw-link", "-i" if inputs else "-o").splitlines()
        return [p for p in listed if p.startswith(node + ":")]

    def wait_for_ports(self, node, inputs, count, limit=WAIT):
        return self._wait(lambda: len(self.ports(node, inputs)) >= count, limit)

    def add_null_sink(self, name, channels=2):
        positions = "FL FR" if channels == 2 else " ".join(f"AUX{c}" for c in range(channels))
        props = (f"{{ factory.name = support.null-audio-sink node.name = {name} media.class = Audio/Sink "
                 f"object.linger = true audio.channels = {channels} audio.position = [ {positions} ] }}")
        self.tool("pw-cli", "create-node", "adapter", props)
        return self.wait_for_ports(name, True, channels)

    def log_tail(self, lines=15):
        out = []
        for name, _ in self.processes:
            log = self.root / f"{name}.log"
            if log.exists():
                out.append(f"--- {name}.log\n" + "\n".join(log.read_text(errors="replace").splitlines()[-lines:]))
        return "\n".join(out)

    def stop(self):
        for _, process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(timeout=10)
        self.processes = []
        if self.root is not None:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None

    # ---- inside ----

    def _spawn(self, name, argv, stdout=subprocess.DEVNULL):
        log = open(self.root / f"{name}.log", "ab")
        try:
            process = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=stdout, stderr=log,
                                       start_new_session=True)
        finally:
            log.close()
        self.processes.append((name, process))
        return process

    def _read_line(self, process):
        import selectors
        selector = selectors.DefaultSelector()
        selector.register(process.stdout, selectors.EVENT_READ)
        line = b""
        deadline = time.monotonic() + WAIT
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not selector.select(left):
                return ""
            chunk = os.read(process.stdout.fileno(), 4096)
            if not chunk:
                return ""
            line += chunk
        return line.decode().splitlines()[0].strip()

    @staticmethod
    def _wait(condition, limit=WAIT):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            if condition():
                return True
            time.sleep(0.05)
        return condition()
