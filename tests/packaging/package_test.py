"""The Debian package, built from the build tree and checked as a user meets it.

    python3 tests/packaging/package_test.py --build-dir BUILD

Builds the package with CPack, extracts it into a temporary root (dpkg-deb -x; nothing is
installed into the machine's own folders), checks its layout against `cmake --install`'s manifest,
validates the desktop entries, the AppStream metainfo, the man pages and the icons, runs lintian,
and runs the extracted programs on fresh demo hosts: the first start of the mixer manager, a
second start beside it, and the session start at login with and without the manager's Run
entries. Where dpkg-deb is missing, the package step is skipped (and said so) and the rest runs
on the tree that `cmake --install` makes.
"""
import argparse
import gzip
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
from zelto_automation import WAIT, Program, wait_for  # noqa: E402

BUILD = None  # the build folder, from the command line
USER_COMMANDS = {"zelto95", "zeltoui", "zelto-card", "zelto-session"}
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
RUN_KEY = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Run"


def run(args, **kwargs):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, timeout=300, **kwargs)


def multiarch():
    return run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"]).stdout.strip() if shutil.which(
        "dpkg-architecture") else "x86_64-linux-gnu"


class Package:
    """The package built once for all tests, its extracted root and the install manifest."""

    def __init__(self, work):
        self.work = work
        self.deb = None
        stage = work / "stage"
        installed = run(["cmake", "--install", BUILD, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=str(stage)))
        if installed.returncode != 0:
            raise RuntimeError("cmake --install failed:\n" + installed.stdout + installed.stderr)
        manifest = (BUILD / "install_manifest.txt").read_text().split()
        self.manifest = sorted(str(Path(p).relative_to(stage)) if p.startswith(str(stage)) else p.lstrip("/")
                               for p in manifest)
        if shutil.which("dpkg-deb") is None:
            print("dpkg-deb is missing: the package step is skipped; checking the cmake --install tree instead")
            self.root = stage
            return
        out = work / "package"
        built = run(["cpack", "--config", BUILD / "CPackConfig.cmake", "-B", out])
        if built.returncode != 0:
            raise RuntimeError("cpack failed:\n" + built.stdout + built.stderr)
        self.deb = next(out.glob("zelto_*.deb"))
        self.root = work / "root"
        extracted = run(["dpkg-deb", "-x", self.deb, self.root])
        if extracted.returncode != 0:
            raise RuntimeError("dpkg-deb -x failed: " + extracted.stderr)

    def files(self):
        """Every file and link of the root, relative to it."""
        return sorted(str(p.relative_to(self.root)) for p in self.root.rglob("*") if p.is_file() or p.is_symlink())


PACKAGE = None


def ask(socket_path, **request):
    """One request to a program's automation channel that this test did not start; {} while the
    channel is not open yet."""
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
            connection.settimeout(WAIT)
            connection.connect(str(socket_path))
            connection.sendall(json.dumps(request).encode() + b"\n")
            return json.loads(connection.makefile("r").readline())
    except (OSError, ValueError):
        return {}


class Layout(unittest.TestCase):
    def test_files_lie_where_a_distribution_puts_them(self):
        arch = multiarch()
        allowed = [r"usr/bin/[^/]+", rf"usr/lib/{arch}/zelto/[^/]+", r"usr/share/applications/org\.zelto\.\w+\.desktop",
                   r"usr/share/metainfo/org\.zelto\.Mixer\.metainfo\.xml", r"usr/share/icons/hicolor/[^/]+/apps/zelto95\.(png|svg)",
                   r"usr/share/man/man1/[\w-]+\.1\.gz", r"usr/share/doc/zelto/(copyright|changelog\.gz)",
                   r"etc/xdg/autostart/zelto-session\.desktop"]
        files = PACKAGE.files()
        strays = [f for f in files if not any(re.fullmatch(pattern, f) for pattern in allowed)]
        self.assertEqual(strays, [])
        self.assertEqual({Path(f).name for f in files if f.startswith("usr/bin/")}, USER_COMMANDS)
        internal = {Path(f).name for f in files if f.startswith(f"usr/lib/{arch}/zelto/")}
        self.assertEqual(internal, {"zelto95", "vcard", "rundll", "zelto-session", "Zelto.DRV", "VSound.DRV"})

    def test_the_package_holds_exactly_what_cmake_installs(self):
        # dpkg removes what the package lists, so every installed file must be in it, and no other.
        if PACKAGE.deb is None:
            self.skipTest("dpkg-deb is missing")
        listing = run(["dpkg-deb", "-c", PACKAGE.deb]).stdout.splitlines()
        packaged = sorted(line.split()[5].lstrip("./") for line in listing if not line.startswith("d"))
        self.assertEqual(packaged, PACKAGE.manifest)

    def test_user_commands_reach_the_programs_folder(self):
        bin_dir = PACKAGE.root / "usr/bin"
        for name, target in (("zelto-card", "vcard"), ("zelto-session", "zelto-session")):
            link = bin_dir / name
            self.assertTrue(link.is_symlink(), name)
            self.assertFalse(os.readlink(link).startswith("/"), f"{name} is an absolute link")
            self.assertEqual(link.resolve(), (PACKAGE.root / f"usr/lib/{multiarch()}/zelto" / target).resolve())
        self.assertTrue(os.access(bin_dir / "zelto95", os.X_OK))

    def test_the_control_file_names_section_and_dependencies(self):
        if PACKAGE.deb is None:
            self.skipTest("dpkg-deb is missing")
        fields = run(["dpkg-deb", "-f", PACKAGE.deb]).stdout
        self.assertRegex(fields, r"(?m)^Package: zelto$")
        self.assertRegex(fields, r"(?m)^Section: sound$")
        self.assertRegex(fields, r"(?m)^Version: \d+\.\d+\.\d+$")
        self.assertRegex(fields, r"(?m)^Depends: .*libqt6widgets6")  # from dpkg-shlibdeps
        self.assertRegex(fields, r"(?m)^Maintainer: .+<.+@.+>$")

    def test_lintian_finds_no_error(self):
        if PACKAGE.deb is None or shutil.which("lintian") is None:
            self.skipTest("dpkg-deb or lintian is missing")
        checked = run(["lintian", "--fail-on", "error", PACKAGE.deb])
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)


class DesktopFiles(unittest.TestCase):
    def test_desktop_entries_are_valid(self):
        entries = sorted(PACKAGE.root.glob("usr/share/applications/*.desktop")) + \
            [PACKAGE.root / "etc/xdg/autostart/zelto-session.desktop"]
        self.assertEqual(len(entries), 3)
        for entry in entries:
            checked = run(["desktop-file-validate", entry])
            self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""), entry.name)
        mixer = (PACKAGE.root / "usr/share/applications/org.zelto.Mixer.desktop").read_text()
        self.assertIn("\nName=Zelto Mixer\n", mixer)
        self.assertIn("\nCategories=AudioVideo;Audio;Mixer;\n", mixer)
        autostart = (PACKAGE.root / "etc/xdg/autostart/zelto-session.desktop").read_text()
        self.assertIn("\nExec=zelto-session start\n", autostart)

    def test_metainfo_is_valid_and_shows_a_screenshot(self):
        metainfo = PACKAGE.root / "usr/share/metainfo/org.zelto.Mixer.metainfo.xml"
        checked = run(["appstreamcli", "validate", "--no-net", metainfo])
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        root = ElementTree.parse(metainfo).getroot()
        self.assertTrue(root.find("screenshots/screenshot/image").text.startswith("https://"))
        self.assertEqual(root.find("launchable").text, "org.zelto.Mixer.desktop")

    def test_man_pages_render_without_warnings(self):
        pages = sorted(PACKAGE.root.glob("usr/share/man/man1/*.1.gz"))
        self.assertEqual({p.name[:-5] for p in pages}, USER_COMMANDS)
        for page in pages:
            source = gzip.decompress(page.read_bytes()).decode()
            for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "SEE ALSO"):
                self.assertIn(f".SH {section}", source, page.name)
            groff = run(["groff", "-ww", "-man", "-z"], input=source)
            self.assertEqual((groff.returncode, groff.stderr), (0, ""), page.name)
            man = run(["man", "--warnings", "-l", page], env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
            self.assertEqual((man.returncode, man.stderr), (0, ""), page.name)
            self.assertIn(page.name[:-5].upper(), man.stdout)

    def test_icons_at_every_size_and_scalable(self):
        theme = PACKAGE.root / "usr/share/icons/hicolor"
        for size in ICON_SIZES:
            data = (theme / f"{size}x{size}/apps/zelto95.png").read_bytes()
            self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack(">II", data[16:24]), (size, size))
        svg = ElementTree.parse(theme / "scalable/apps/zelto95.svg").getroot()
        self.assertTrue(svg.tag.endswith("svg"))
        self.assertGreater(len(list(svg.iter())), 10)  # the drawing, not an empty page


class ExtractedPrograms(unittest.TestCase):
    """The extracted programs on a fresh demo host of each test, in a home of its own."""

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="zelto-pkg-"))
        self.runtime = self.work / "rt"
        self.runtime.mkdir(mode=0o700)
        env = {k: v for k, v in os.environ.items() if not k.startswith("ZELTO_")}
        env.update(HOME=str(self.work / "home"), XDG_DATA_HOME=str(self.work / "data"),
                   XDG_RUNTIME_DIR=str(self.runtime), QT_QPA_PLATFORM="offscreen",
                   PATH=f"{PACKAGE.root / 'usr/bin'}:{os.environ.get('PATH', '/usr/bin:/bin')}")
        self.env = env
        self.host = self.work / "data/zelto-host"
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.stop()
        for pid in self.managers():
            os.kill(pid, signal.SIGTERM)
        self.card("stop")
        shutil.rmtree(self.work, ignore_errors=True)

    def command(self, name):
        return PACKAGE.root / "usr/bin" / name

    def card(self, *args):
        return run([self.command("zelto-card"), *args], env=self.env)

    def cards_present(self):
        status = self.card("status", "--json")
        self.assertEqual(status.returncode, 0, status.stderr)
        return sum(1 for card in json.loads(status.stdout)["cards"] if card["present"])

    def start(self, name, socket_name):
        program = Program(self.command(name), self.env, self.runtime / socket_name, self.work / f"{socket_name}.log")
        self.programs.append(program)
        return program

    def managers(self):
        """The mixer managers running from this package's root (the tests' own processes)."""
        manager = (PACKAGE.root / f"usr/lib/{multiarch()}/zelto/zelto95").resolve()
        found = []
        for entry in Path("/proc").iterdir():
            try:
                if entry.name.isdigit() and Path(os.readlink(entry / "exe")) == manager:
                    found.append(int(entry.name))
            except OSError:
                pass
        return found

    def icon_shown(self, program):
        return wait_for(lambda: len(program.request(op="tray")["icons"]) == 1)

    def test_first_start_lays_out_a_demo_host_and_a_second_runs_beside_it(self):
        self.assertFalse(self.host.exists())
        first = self.start("zelto95", "first.sock")
        self.assertTrue(self.icon_shown(first))
        self.assertEqual(first.request(op="tray")["icons"][0]["tip"], "Einstellungen für Zelto")
        self.assertTrue((self.host / "registry.reg").is_file())
        self.assertTrue((self.host / "drive_c/WINDOWS/SYSTEM/Zelto.DRV").is_file())
        self.assertEqual(self.cards_present(), 1)
        self.assertEqual(self.host.stat().st_mode & 0o777, 0o700)

        # A second start while one runs: the host stays as it is, the card service is the same,
        # and the second manager runs beside the first with an icon of its own.
        registry = (self.host / "registry.reg").read_bytes()
        service_log = (self.host / "run/vcard.log").read_text()
        second = self.start("zelto95", "second.sock")
        self.assertTrue(self.icon_shown(second))
        self.assertIsNone(first.process.poll())
        self.assertEqual(len(self.managers()), 2)
        self.assertEqual((self.host / "registry.reg").read_bytes(), registry)
        self.assertEqual((self.host / "run/vcard.log").read_text(), service_log)
        self.assertEqual(self.cards_present(), 1)

    def test_first_start_lays_out_the_cards_asked_for(self):
        self.env["ZELTO_CARDS"] = "3"
        self.assertTrue(self.icon_shown(self.start("zelto95", "m.sock")))
        self.assertEqual(self.cards_present(), 3)

    def session_start(self):
        # Into a file: the programs it starts keep its output open, as they would a pipe's.
        log = self.work / "session.log"
        with open(log, "w") as out:
            done = subprocess.run([str(self.command("zelto-session")), "start"], stdout=out, stderr=subprocess.STDOUT,
                                  env=dict(self.env, ZELTO_AUTOMATION=str(self.runtime / "login.sock")), timeout=WAIT * 3)
        output = log.read_text()
        self.assertEqual(done.returncode, 0, output)
        return output

    def test_session_start_runs_the_manager_while_its_run_entry_exists(self):
        # Nothing installed yet: the login starts nothing.
        self.assertIn("nothing to start", self.session_start())
        self.assertEqual(self.managers(), [])

        # Laid out by a first start, which is then ended, and the card service with it.
        self.assertTrue(self.icon_shown(self.start("zelto95", "first.sock")))
        self.programs.pop().stop()
        self.assertEqual(self.card("stop").returncode, 0)
        self.assertTrue(wait_for(lambda: self.managers() == []))

        # At login: the card service, then the manager once, though two entries name it.
        output = self.session_start()
        self.assertIn("started ZeltoManager", output)
        self.assertIn("RunZeltoManager", output)
        self.assertIn("not started SystemTray", output)
        self.assertEqual(self.cards_present(), 1)
        self.assertEqual(len(self.managers()), 1)
        self.assertTrue(wait_for(lambda: len(ask(self.runtime / "login.sock", op="tray").get("icons", [])) == 1))
        for pid in self.managers():
            os.kill(pid, signal.SIGTERM)
        self.assertTrue(wait_for(lambda: self.managers() == []))

        # The remover deletes the Run entries (the card service, which holds the driver, is
        # stopped first); the next login starts the card service and no manager.
        self.assertEqual(self.card("stop").returncode, 0)
        remover = self.start("zeltoui", "remover.sock")
        self.assertTrue(wait_for(lambda: any(b["class"] == "MessageBox" for b in remover.request(op="windows")["windows"])))
        remover.request(op="answer", button="Yes")
        self.assertTrue(wait_for(lambda: any("successfully removed" in b.get("text", "")
                                             for b in remover.request(op="windows")["windows"])))
        remover.request(op="answer", button="No")
        self.assertTrue(wait_for(lambda: remover.process.poll() is not None))
        self.assertNotIn("ZeltoManager", (self.host / "registry.reg").read_text())

        output = self.session_start()
        self.assertNotIn("ZeltoManager", output)
        self.assertEqual(self.cards_present(), 1)
        self.assertEqual(self.managers(), [])


def main():
    global BUILD, PACKAGE
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    args, rest = parser.parse_known_args()
    BUILD = Path(args.build_dir).resolve()
    work = Path(tempfile.mkdtemp(prefix="zelto-package-"))
    try:
        started = time.monotonic()
        PACKAGE = Package(work)
        print(f"package built and extracted in {time.monotonic() - started:.1f} s")
        result = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False).result
        return 0 if result.wasSuccessful() else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
