#!/usr/bin/python3
"""The accessibility side of the remote-control run, in a process of its
own (the client environment of xvfb_session):

  remote_atspi.py press APP NAME [TEXT]
                                       presses the showing button NAME of
                                       APP (a box's answer), once a label
                                       reading TEXT shows when given;
                                       "pressed" or "missing WHAT"
  remote_atspi.py menu APP BUTTON ITEM clicks the showing button BUTTON of
                                       APP, catches the menu it opens and
                                       clicks its item ITEM; "chose X Y" or
                                       "missing WHAT"

Every wait is bounded (ten seconds); exits 1 on a miss.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "testing"))
from atspi_nodes import app_named, walk  # noqa: E402
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

WAIT = 10.0


def showing_named(app, name, roles=("button",)):
    """The first showing node below |app| named |name| whose role name
    holds one of |roles|, waiting up to WAIT seconds; None without one."""
    end = time.monotonic() + WAIT
    while True:
        found = []
        walk(app, lambda role: any(r in role for r in roles), found)
        for f in found:
            if f["name"] == name and f["showing"] and f["w"] > 0:
                return f
        if time.monotonic() > end:
            return None
        time.sleep(0.2)


def click(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"],
                   timeout=10, check=False)


def press(app, name, text=None):
    if text is not None and showing_named(app, text, ("label",)) is None:
        print("missing %s" % text, flush=True)
        return 1
    node = showing_named(app, name)
    if node is None:
        print("missing %s" % name, flush=True)
        return 1
    node["node"].queryAction().doAction(0)
    print("pressed", flush=True)
    return 0


def choose_from_menu(app, button, item):
    target = showing_named(app, button)
    if target is None:
        print("missing %s" % button, flush=True)
        return 1
    chosen = []
    loop = GLib.MainLoop()

    def shown(event):
        # A menu is no child of the application: it announces itself.
        if chosen or not event.detail1:
            return
        found = []
        walk(event.source, lambda role: "menu item" in role, found)
        for f in found:
            if f["name"] == item and f["w"] > 0:
                x, y = f["x"] + f["w"] // 2, f["y"] + f["h"] // 2
                chosen.append((x, y))
                click(x, y)
                loop.quit()
                return

    pyatspi.Registry.registerEventListener(shown,
                                           "object:state-changed:showing")

    def open_menu():
        click(target["x"] + target["w"] // 2, target["y"] + target["h"] // 2)
        return False

    GLib.idle_add(open_menu)
    GLib.timeout_add(int(WAIT * 1000), loop.quit)
    loop.run()
    pyatspi.Registry.deregisterEventListener(shown,
                                             "object:state-changed:showing")
    if not chosen:
        print("missing %s" % item, flush=True)
        return 1
    print("chose %d %d" % chosen[0], flush=True)
    return 0


def main():
    what, name = sys.argv[1], sys.argv[2]
    app = app_named(name)
    if app is None:
        print("missing application %s" % name, flush=True)
        return 1
    if what == "press":
        return press(app, sys.argv[3], *sys.argv[4:5])
    if what == "menu":
        return choose_from_menu(app, sys.argv[3], sys.argv[4])
    print("unknown %s" % what, flush=True)
    return 1


sys.exit(main())
