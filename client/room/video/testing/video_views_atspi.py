#!/usr/bin/python3
"""The accessibility side of the video views' check, run in a process of
its own (the client environment of xvfb_session):

  video_views_atspi.py list APP        one JSON line per label and push
                                       button of APP: role, name, showing,
                                       x, y, w, h on the screen
  video_views_atspi.py press APP NAME  presses APP's push button NAME

Exits 1 when APP or the button is not found within ten seconds.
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
    if role in ("label", "push button"):
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        found.append({"role": role, "name": name, "node": node,
                      "showing": node.getState().contains(pyatspi.STATE_SHOWING),
                      "x": box.x, "y": box.y, "w": box.width, "h": box.height})
    for i in range(count):
        walk(node.getChildAtIndex(i), found, depth + 1)


def main():
    mode, app_name = sys.argv[1], sys.argv[2]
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
    if mode == "list":
        for f in found:
            print(json.dumps({k: v for k, v in f.items() if k != "node"},
                             ensure_ascii=False))
        return 0
    wanted = sys.argv[3]
    for f in found:
        if f["role"] == "push button" and f["name"] == wanted:
            action = f["node"].queryAction()
            for i in range(action.nActions):
                if action.getName(i) == "Press":
                    return 0 if action.doAction(i) else 1
    print("no button %s" % wanted)
    return 1


sys.exit(main())
