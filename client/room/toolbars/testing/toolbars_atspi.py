#!/usr/bin/python3
"""The accessibility side of the toolbars' check, run in a process of its
own (the client environment of xvfb_session):

  toolbars_atspi.py APP    one JSON line per button of APP (push,
                           checkable and menu buttons alike): role, name,
                           showing, x, y, w, h on the screen

Exits 1 when APP is not found within ten seconds.
"""

import json
import sys
import time

import pyatspi

pyatspi.setTimeout(2000, 2000)


def app_named(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def walk(node, found, depth=0):
    if node is None or depth > 40:
        return
    try:
        role = node.getRoleName()
        name = node.name
        count = node.childCount
    except Exception:
        return
    # Qt gives a checkable tool button the check box's role.
    if "button" in role or role == "check box":
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        found.append({"role": role, "name": name,
                      "showing": node.getState().contains(pyatspi.STATE_SHOWING),
                      "x": box.x, "y": box.y, "w": box.width, "h": box.height})
    for i in range(count):
        walk(node.getChildAtIndex(i), found, depth + 1)


def main():
    app_name = sys.argv[1]
    end = time.monotonic() + 10
    app = None
    while app is None and time.monotonic() < end:
        app = app_named(app_name)
        if app is None:
            time.sleep(0.2)
    if app is None:
        print("no application %s" % app_name)
        return 1
    found = []
    walk(app, found)
    for f in found:
        print(json.dumps(f, ensure_ascii=False))
    return 0


sys.exit(main())
