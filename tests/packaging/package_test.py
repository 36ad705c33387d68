"""The Debian package, built from the build tree and checked as a user meets it.

    python3 tests/packaging/package_test.py --build-dir BUILD

Builds the package with CPack, extracts it into a temporary root (dpkg-deb -x; nothing is
installed into the machine's own folders), checks its layout against `cmake --install`'s manifest,
validates the desktop entries, the AppStream metainfo, the man pages and the icons, runs lintian,
checks the programs' hardening, and runs the extracted programs on fresh demo hosts: the first
start of the mixer manager, a second start that shows the first, the session start at login with
and without the manager's Run entries, a login on a refused host folder, an upgrade reaching a
host laid out before it, and --help and --version, which leave a fresh home empty. Where dpkg-deb
is missing, the package step is skipped (and said so) and the rest runs on the tree that
`cmake --install` makes.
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
RELEASE = "3.0.0"  # the project's version (CMakeLists.txt), which --version names
# Functions that _FORTIFY_SOURCE replaces by checked ones where it can.
FORTIFIABLE = {"memcpy", "memmove", "memset", "strcpy", "stpcpy", "strncpy", "strcat", "strncat", "sprintf",
               "snprintf", "vsprintf", "vsnprintf", "fprintf", "printf", "read", "fgets", "realpath", "readlink"}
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

    def lintian(self):
        """lintian's pedantic report with the informational tags, run once for every test."""
        if not hasattr(self, "_lintian"):
            self._lintian = run(["lintian", "--fail-on", "error", "-I", "--pedantic", self.deb])
        return self._lintian

    def programs(self):
        """The ELF files of the package: the programs and the driver modules."""
        return [p for p in map(Path, (str(self.root / f) for f in self.files()))
                if not p.is_symlink() and p.read_bytes()[:4] == b"\x7fELF"]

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
                   r"usr/share/metainfo/org\.zelto\.mixer\.metainfo\.xml", r"usr/share/icons/hicolor/[^/]+/apps/zelto95\.(png|svg)",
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
        # The card is silent without a PipeWire server and its session manager.
        self.assertRegex(fields, r"(?m)^Recommends: pipewire, wireplumber$")

    def test_lintian_finds_no_error(self):
        if PACKAGE.deb is None or shutil.which("lintian") is None:
            self.skipTest("dpkg-deb or lintian is missing")
        checked = PACKAGE.lintian()
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_lintian_finds_the_programs_hardened(self):
        if PACKAGE.deb is None or shutil.which("lintian") is None:
            self.skipTest("dpkg-deb or lintian is missing")
        checked = PACKAGE.lintian()
        self.assertEqual(re.findall(r"^.*hardening.*$", checked.stdout, re.M), [])


class Hardening(unittest.TestCase):
    """Every program and driver module as Debian's hardening builds it, and stripped as dh_strip
    strips it."""

    def readelf(self, *args):
        shown = run(["readelf", "-W", *args])
        self.assertEqual(shown.returncode, 0, shown.stderr)
        return shown.stdout

    def test_every_binary_is_hardened_and_stripped(self):
        programs = PACKAGE.programs()
        self.assertEqual({p.name for p in programs},
                         {"zelto95", "vcard", "rundll", "zelto-session", "zeltoui", "Zelto.DRV", "VSound.DRV"})
        for program in programs:
            with self.subTest(program=program.name):
                headers = self.readelf("--file-header", "--program-headers", "--dynamic", program)
                symbols = self.readelf("--dyn-syms", program)
                sections = self.readelf("--section-headers", program)
                self.assertIn("GNU_RELRO", headers)
                self.assertRegex(headers, r"\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW")
                if program.suffix != ".DRV":
                    self.assertRegex(headers, r"Type:\s+DYN")  # position independent
                    self.assertRegex(headers, r"\(FLAGS_1\).*PIE")
                self.assertIn("__stack_chk_fail", symbols)
                # As lintian asks: a binary that calls string, memory or print functions calls the
                # checked ones (__memcpy_chk ...) where the compiler knows the sizes.
                imported = set(re.findall(r"\sUND\s+(\w+)", symbols))
                if imported & FORTIFIABLE:
                    self.assertTrue(any(re.fullmatch(r"__\w+_chk", name) and name != "__stack_chk_fail"
                                        for name in imported), sorted(imported & FORTIFIABLE))
                for section in (".comment", ".note", ".symtab", ".debug_info"):
                    self.assertNotRegex(sections, rf"\s{re.escape(section)}\s")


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

    def test_every_entry_is_passed_over_once_its_program_is_gone(self):
        # The autostart entry is a configuration file and outlives a removal until purge: the
        # desktop skips an entry whose TryExec program is not on the PATH, so no login runs it.
        entries = sorted(PACKAGE.root.glob("usr/share/applications/*.desktop")) + \
            [PACKAGE.root / "etc/xdg/autostart/zelto-session.desktop"]
        for entry in entries:
            fields = dict(line.split("=", 1) for line in entry.read_text().splitlines() if "=" in line)
            self.assertIn("TryExec", fields, entry.name)
            self.assertEqual(fields["TryExec"], fields["Exec"].split()[0], entry.name)
            self.assertTrue(os.access(PACKAGE.root / "usr/bin" / fields["TryExec"], os.X_OK), entry.name)

    def test_metainfo_is_valid_and_shows_a_screenshot(self):
        metainfo = PACKAGE.root / "usr/share/metainfo/org.zelto.mixer.metainfo.xml"
        checked = run(["appstreamcli", "validate", "--no-net", metainfo])
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        root = ElementTree.parse(metainfo).getroot()
        self.assertTrue(root.find("screenshots/screenshot/image").text.startswith("https://"))
        self.assertEqual(root.find("launchable").text, "org.zelto.Mixer.desktop")

    def test_metainfo_names_the_licence_and_every_command(self):
        metainfo = PACKAGE.root / "usr/share/metainfo/org.zelto.mixer.metainfo.xml"
        # Pedantic: not even a hint (an id in capitals is one); the file is named after the id.
        checked = run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertNotRegex(checked.stdout, r"(?m)^[EWIP]: ")
        root = ElementTree.parse(metainfo).getroot()
        self.assertEqual(metainfo.name, root.find("id").text + ".metainfo.xml")
        self.assertTrue(root.find("project_license").text)
        self.assertEqual({b.text for b in root.findall("provides/binary")}, USER_COMMANDS)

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
        self.root = PACKAGE.root  # where the package is installed; a test may install a copy of its own

    def tearDown(self):
        for program in self.programs:
            program.stop()
        for pid in self.managers():
            os.kill(pid, signal.SIGTERM)
        self.card("stop")
        shutil.rmtree(self.work, ignore_errors=True)

    def command(self, name):
        return self.root / "usr/bin" / name

    def module(self, name):
        return self.root / f"usr/lib/{multiarch()}/zelto" / name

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
        manager = self.module("zelto95").resolve()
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

    def test_first_start_lays_out_a_demo_host_and_a_second_shows_it(self):
        self.assertFalse(self.host.exists())
        first = self.start("zelto95", "first.sock")
        self.assertTrue(self.icon_shown(first))
        self.assertEqual(first.request(op="tray")["icons"][0]["tip"], "Einstellungen für Zelto")
        self.assertTrue((self.host / "registry.reg").is_file())
        self.assertTrue((self.host / "drive_c/WINDOWS/SYSTEM/Zelto.DRV").is_file())
        self.assertEqual(self.cards_present(), 1)
        self.assertEqual(self.host.stat().st_mode & 0o777, 0o700)

        # A second start while one runs: no second manager; the running one shows its control
        # window and the second start ends at once with 0. The host stays as it is, and the card
        # service is the same.
        registry = (self.host / "registry.reg").read_bytes()
        service_log = (self.host / "run/vcard.log").read_text()
        second = run([self.command("zelto95")], env=self.env)
        self.assertEqual(second.returncode, 0, second.stdout + second.stderr)
        self.assertIn("runs already", second.stdout)
        self.assertTrue(wait_for(lambda: any(w["name"] == "MixControlWnd" and w["visible"]
                                             for w in first.request(op="windows")["windows"])))
        self.assertIsNone(first.process.poll())
        self.assertEqual(len(self.managers()), 1)
        self.assertEqual((self.host / "registry.reg").read_bytes(), registry)
        self.assertEqual((self.host / "run/vcard.log").read_text(), service_log)
        self.assertEqual(self.cards_present(), 1)

    def test_first_start_lays_out_the_cards_asked_for(self):
        self.env["ZELTO_CARDS"] = "3"
        self.assertTrue(self.icon_shown(self.start("zelto95", "m.sock")))
        self.assertEqual(self.cards_present(), 3)

    def session_start(self, status=0):
        # Into a file: the programs it starts keep its output open, as they would a pipe's.
        log = self.work / "session.log"
        with open(log, "w") as out:
            done = subprocess.run([str(self.command("zelto-session")), "start"], stdout=out, stderr=subprocess.STDOUT,
                                  env=dict(self.env, ZELTO_AUTOMATION=str(self.runtime / "login.sock")), timeout=WAIT * 3)
        output = log.read_text()
        self.assertEqual(done.returncode, status, output)
        return output

    def install_a_copy(self):
        """The package installed into a root of this test's own, which the test may upgrade."""
        self.root = self.work / "installed"
        shutil.copytree(PACKAGE.root, self.root, symlinks=True)
        self.env["PATH"] = f"{self.root / 'usr/bin'}:{os.environ.get('PATH', '/usr/bin:/bin')}"

    def upgrade_driver(self):
        """The package upgraded: dpkg unpacks a new driver module beside the old and renames it over;
        bytes after its end mark it as another build that loads as well. Answers its bytes."""
        module = self.module("Zelto.DRV")
        upgraded = module.read_bytes() + b"\0zelto driver, a later release\0"
        unpacked = module.with_name("Zelto.DRV.dpkg-new")
        unpacked.write_bytes(upgraded)
        os.chmod(unpacked, 0o644)
        os.rename(unpacked, module)
        return upgraded

    def test_help_and_version_leave_a_fresh_home_empty(self):
        # Asking for the usage or the release lays out, starts and asks nothing: no host folder, no
        # card service, no manager, no box of the remover, nothing in the home or runtime folder.
        for name in sorted(USER_COMMANDS):
            for option, answer in (("--help", rf"^usage: {name}\b"), ("-h", rf"^usage: {name}\b"),
                                   ("--version", rf"^{name} {re.escape(RELEASE)}\n$")):
                with self.subTest(command=name, option=option):
                    done = run([self.command(name), option], env=self.env)
                    self.assertEqual((done.returncode, done.stderr), (0, ""))
                    self.assertRegex(done.stdout, answer)
        self.assertEqual(self.managers(), [])
        self.assertFalse((self.work / "home").exists())
        self.assertFalse((self.work / "data").exists())
        self.assertEqual(list(self.runtime.iterdir()), [])

    def test_the_card_command_keeps_its_manuals_promises(self):
        # Exit status 2 for no command or an unknown one; the installed command's name in every
        # message; the commands that only ask never make the host folder they are asked about.
        usage = r"usage: zelto-card COMMAND\n"
        cases = (
            ((), 2, "^" + usage),
            (("bogus",), 2, '^zelto-card: unknown command "bogus"\n' + usage),
            (("status",), 1, r"^zelto-card: the card service is not running"),
            (("status", "--json"), 1, r"^zelto-card: the card service is not running"),
            (("unplug", "1"), 1, r"^zelto-card: the card service is not running"),
            (("busy", "on"), 1, r"^zelto-card: the card service is not running"),
            (("stop",), 0, r"^$"),
            (("refresh",), 0, r"^$"),
        )
        for args, status, says in cases:
            with self.subTest(args=args):
                done = self.card(*args)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertRegex(done.stderr, says)
                self.assertNotIn("vcard", done.stdout + done.stderr)
                self.assertFalse(self.host.exists())
        # Where the host is laid out and no service runs, the message says how to start one.
        self.assertEqual(self.card("install", "--cards", "1").returncode, 0)
        done = self.card("status")
        self.assertEqual(done.returncode, 1)
        self.assertIn("(start it with: zelto-card start)", done.stderr)

    def test_a_login_on_a_refused_host_folder_says_why_and_starts_nothing(self):
        elsewhere = self.work / "elsewhere"
        cases = (
            ("writable by others", False, lambda folder: os.chmod(folder, 0o777), "other users may write to it"),
            ("of another user", False, lambda folder: os.chown(folder, 4242, -1), "belongs to another user"),
            ("a link to a folder of another user", True, lambda folder: os.chown(folder, 4242, -1),
             "belongs to another user"),
        )
        for what, linked, refuse, says in cases:
            with self.subTest(host=what):
                target = elsewhere if linked else self.host
                target.mkdir(parents=True)
                try:
                    (target / "registry.reg").write_text("REGEDIT4\r\n")
                    if linked:
                        self.host.parent.mkdir(parents=True, exist_ok=True)
                        self.host.symlink_to(target)
                    try:
                        refuse(target)
                    except PermissionError:
                        self.skipTest("changing a folder's owner needs root")
                    output = self.session_start(status=1)
                    self.assertIn(says, output)
                    self.assertIn(str(self.host), output)
                    self.assertFalse((target / "run").exists())
                    self.assertEqual(self.managers(), [])
                finally:
                    if self.host.is_symlink():
                        self.host.unlink()
                    shutil.rmtree(target)

    def test_an_upgrade_reaches_a_host_laid_out_before_it(self):
        self.install_a_copy()
        self.assertTrue(self.icon_shown(self.start("zelto95", "first.sock")))
        self.programs.pop().stop()
        self.assertEqual(self.card("stop").returncode, 0)
        self.assertTrue(wait_for(lambda: self.managers() == []))
        # The user's settings: a named setting of their own beside what the manager wrote.
        settings = self.host / "drive_c/WINDOWS/Zeltomix.ini"
        with open(settings, "ab") as ini:
            ini.write(b"[Mein Studio]\r\nchkAnalogOutputs=1\r\n")
        kept = {name: (self.host / name).read_bytes()
                for name in ("registry.reg", "drive_c/WINDOWS/Zeltomix.ini", "drive_c/WINDOWS/system.ini")}
        copy = self.host / "drive_c/WINDOWS/SYSTEM/Zelto.DRV"
        self.assertEqual(copy.read_bytes(), self.module("Zelto.DRV").read_bytes())

        upgraded = self.upgrade_driver()
        output = self.session_start()
        self.assertIn("refreshed Zelto.DRV", output)
        self.assertIn("started ZeltoManager", output)
        self.assertTrue(wait_for(lambda: len(ask(self.runtime / "login.sock", op="tray").get("icons", [])) == 1))
        # The manager started at login maps the host's copy, and that copy is the upgraded module.
        managers = self.managers()
        self.assertEqual(len(managers), 1)
        fields = (line.split(None, 5) for line in Path(f"/proc/{managers[0]}/maps").read_text().splitlines())
        mapped = {(int(f[4]), f[5]) for f in fields if len(f) == 6 and "Zelto.DRV" in f[5]}
        self.assertEqual(mapped, {(os.stat(copy).st_ino, str(copy))})
        self.assertEqual(copy.read_bytes(), upgraded)
        self.assertEqual({name: (self.host / name).read_bytes() for name in kept}, kept)

    def test_a_refresh_replaces_only_the_copies_the_host_holds_and_none_in_use(self):
        self.install_a_copy()
        self.assertEqual(self.card("install", "--cards", "1").returncode, 0)
        copy = self.host / "drive_c/WINDOWS/SYSTEM/Zelto.DRV"
        installed = copy.read_bytes()
        upgraded = self.upgrade_driver()

        # The card service holds the driver: the copy waits for a later start.
        self.assertEqual(self.card("start").returncode, 0)
        done = self.card("refresh")
        self.assertEqual((done.returncode, done.stdout), (0, "zelto-card: Zelto.DRV is in use; it is refreshed at a later start\n"))
        self.assertEqual(copy.read_bytes(), installed)
        self.assertEqual(self.card("stop").returncode, 0)

        done = self.card("refresh")
        self.assertEqual((done.returncode, done.stdout), (0, "zelto-card: refreshed Zelto.DRV\n"))
        self.assertEqual(copy.read_bytes(), upgraded)
        self.assertEqual(self.card("refresh").stdout, "")  # up to date: nothing more to do

        # A driver the remover took away stays away.
        copy.unlink()
        self.assertEqual(self.card("refresh").returncode, 0)
        self.assertFalse(copy.exists())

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

        # The remover deletes the driver and the Run entries (the card's driver is stopped
        # first); the next login starts neither the card service nor the manager.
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
        self.assertNotEqual(self.card("status").returncode, 0, "a card service runs for a removed driver")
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
