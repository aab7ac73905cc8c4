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
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "testing"))
from atspi_nodes import app_named, walk  # noqa: E402


def main():
    mode, app_name = sys.argv[1], sys.argv[2]
    app = app_named(app_name)
    if app is None:
        print("no application %s" % app_name)
        return 1
    found = []
    walk(app, lambda role: role in ("label", "push button"), found)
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
