"""A client of the automation channel of the project's programs, for the tour and the gallery.

Program starts a program with ZELTO_AUTOMATION set and talks to it: one JSON request per line,
one answer per line (docs/automation.md). Run as a command, it sends requests to a program that
already runs:

    python3 scripts/zelto_automation.py SOCKET '{"op":"windows"}' ...
"""
import json
import socket
import subprocess
import sys
import time

WAIT = 20.0  # seconds: the longest any single wait may take


class ChannelError(Exception):
    pass


class Program:
    """A program of the project started with its automation channel on a socket."""

    def __init__(self, path, env, socket_path, log, args=()):
        """Starts the program; its output goes to the file log. Raises ChannelError when the
        program ends at once or opens no channel in time."""
        self.socket_path = str(socket_path)
        self.log = open(log, "wb")
        self.process = subprocess.Popen([str(path), *args], env=dict(env, ZELTO_AUTOMATION=self.socket_path),
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.connection = None
        self.buffer = b""
        deadline = time.monotonic() + WAIT
        while self.connection is None:
            if self.process.poll() is not None:
                raise ChannelError(f"{path.name} ended at once (status {self.process.returncode}); see {log}")
            if time.monotonic() > deadline:
                self.stop()
                raise ChannelError(f"{path.name} opened no automation channel within {WAIT:.0f} s")
            try:
                connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                connection.settimeout(WAIT)
                connection.connect(self.socket_path)
                self.connection = connection
            except OSError:
                connection.close()
                time.sleep(0.05)

    def request(self, **request):
        """Sends one request and answers the reply; a refused request raises ChannelError."""
        self.connection.sendall(json.dumps(request).encode() + b"\n")
        while b"\n" not in self.buffer:
            try:
                data = self.connection.recv(65536)
            except socket.timeout:
                raise ChannelError(f"no answer to {request} within {WAIT:.0f} s")
            if not data:
                raise ChannelError(f"the program ended while answering {request}")
            self.buffer += data
        line, self.buffer = self.buffer.split(b"\n", 1)
        answer = json.loads(line)
        if not answer.get("ok"):
            raise ChannelError(f"{request['op']} refused: {answer.get('error')}")
        return answer

    def stop(self):
        if self.connection is not None:
            self.connection.close()
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def wait_for(condition, limit=WAIT):
    """Polls condition() until it holds or the limit passes; answers its last value."""
    deadline = time.monotonic() + limit
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.05)


def main(argv):
    """zelto_automation.py SOCKET REQUEST...: sends each JSON request to a running program and
    prints each answer; exits with 1 when one is refused."""
    if len(argv) < 2:
        print(main.__doc__, file=sys.stderr)
        return 2
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.settimeout(WAIT)
    connection.connect(argv[0])
    replies = connection.makefile("r")
    refused = False
    for request in argv[1:]:
        connection.sendall(json.dumps(json.loads(request)).encode() + b"\n")
        answer = replies.readline().rstrip("\n")
        print(answer)
        refused |= not json.loads(answer).get("ok")
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
