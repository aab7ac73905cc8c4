#!/usr/bin/python3
"""The accessibility side of the frame's check, run in a process of its own
(the client environment of xvfb_session):

  room_window_atspi.py APP where NAME   one JSON line: the first showing
                                        button of APP named NAME (name
                                        trimmed), with x, y, w, h
  room_window_atspi.py APP press NAME   presses that button through its
                                        action; prints "pressed"

Waits up to ten seconds for the button; exits 1 without it.
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "testing"))
from atspi_nodes import app_named, walk  # noqa: E402

WAIT = 10.0


def showing_button(app, name):
    end = time.monotonic() + WAIT
    while True:
        found = []
        walk(app, lambda role: "button" in role or role == "check box", found)
        for f in found:
            if f["name"].strip() == name and f["showing"] and f["w"] > 0:
                return f
        if time.monotonic() > end:
            return None
        time.sleep(0.2)


def main():
    app_name, verb, name = sys.argv[1:4]
    app = app_named(app_name)
    if app is None:
        print("no application %s" % app_name)
        return 1
    node = showing_button(app, name)
    if node is None:
        print("no showing button %s" % name)
        return 1
    if verb == "where":
        print(json.dumps({k: v for k, v in node.items() if k != "node"},
                         ensure_ascii=False))
    else:
        node["node"].queryAction().doAction(0)
        print("pressed")
    return 0


sys.exit(main())
