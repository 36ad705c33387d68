#!/usr/bin/python3
"""An assistive-technology client for the tests: reaches a program through AT-SPI, as a screen
reader or a voice-control tool does, from a process of its own.

    atspi_client.py dump APP WINDOW              the window's tree as JSON on standard output
    atspi_client.py set-value APP WINDOW NAME V  sets the object's value through its Value interface
    atspi_client.py action APP WINDOW NAME ACT   runs the object's action (e.g. "Press")

APP is the application's process id, or its name on the accessibility bus, WINDOW a top-level window's name, NAME an
object's name inside it. Every wait is bounded: the program and its window must turn up within
ATSPI_WAIT seconds (default 20); then the client ends with status 2 and says what it missed.
Needs python3-gi and gir1.2-atspi-2.0 (DBUS_SESSION_BUS_ADDRESS names the session bus).
"""
import json
import os
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

WAIT = float(os.environ.get("ATSPI_WAIT", "20"))
# The interface getters used here are the ones every libatspi 2 has; newer ones call them deprecated.
warnings.filterwarnings("ignore", category=DeprecationWarning)


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(2)


def find_window(app_name, window_name):
    deadline = time.monotonic() + WAIT
    seen = []
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        seen = []
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is None:
                continue
            seen.append("%s (%d)" % (app.get_name(), app.get_process_id()))
            wanted = str(app.get_process_id()) if app_name.isdigit() else app.get_name()
            if wanted != app_name:
                continue
            for k in range(app.get_child_count()):
                window = app.get_child_at_index(k)
                if window is not None and window.get_name() == window_name:
                    return window
        time.sleep(0.2)
    fail("no window %r of %r on the accessibility bus within %gs (applications: %r)" % (window_name, app_name, WAIT, seen))


def describe(obj):
    states = obj.get_state_set()
    node = {
        "role": obj.get_role_name(),
        "name": obj.get_name(),
        "description": obj.get_description(),
        "states": sorted(Atspi.StateType(s).value_nick for s in states.get_states()),
        "children": [],
    }
    value = obj.get_value_iface()
    if value is not None:
        node["value"] = {
            "current": value.get_current_value(),
            "minimum": value.get_minimum_value(),
            "maximum": value.get_maximum_value(),
            "step": value.get_minimum_increment(),
        }
    action = obj.get_action_iface()
    if action is not None:
        node["actions"] = [action.get_action_name(i) for i in range(action.get_n_actions())]
    for i in range(obj.get_child_count()):
        child = obj.get_child_at_index(i)
        if child is not None:
            node["children"].append(describe(child))
    return node


def find_object(root, name):
    if root.get_name() == name:
        return root
    for i in range(root.get_child_count()):
        child = root.get_child_at_index(i)
        if child is not None:
            found = find_object(child, name)
            if found is not None:
                return found
    return None


def main(argv):
    if len(argv) < 4:
        fail(__doc__)
    command, app_name, window_name = argv[1], argv[2], argv[3]
    window = find_window(app_name, window_name)
    if command == "dump":
        json.dump(describe(window), sys.stdout, ensure_ascii=False)
        return 0
    if len(argv) < 6:
        fail(__doc__)
    target = find_object(window, argv[4])
    if target is None:
        fail("no object %r in %r" % (argv[4], window_name))
    if command == "set-value":
        value = target.get_value_iface()
        if value is None:
            fail("%r has no value" % argv[4])
        value.set_current_value(float(argv[5]))
        return 0
    if command == "action":
        action = target.get_action_iface()
        if action is None:
            fail("%r has no actions" % argv[4])
        for i in range(action.get_n_actions()):
            if action.get_action_name(i).lower() == argv[5].lower():
                action.do_action(i)
                return 0
        fail("%r has no action %r" % (argv[4], argv[5]))
    fail(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
