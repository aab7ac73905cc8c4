#!/usr/bin/python3
"""The accessibility side of the toolbars' check, run in a process of its
own (the client environment of xvfb_session):

  toolbars_atspi.py APP    one JSON line per button of APP (push,
                           checkable and menu buttons alike): role, name,
                           showing, x, y, w, h on the screen

Exits 1 when APP is not found within ten seconds.
"""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "testing"))
from atspi_nodes import app_named, walk  # noqa: E402


def main():
    app = app_named(sys.argv[1])
    if app is None:
        print("no application %s" % sys.argv[1])
        return 1
    found = []
    # Qt gives a checkable tool button the check box's role.
    walk(app, lambda role: "button" in role or role == "check box", found)
    for f in found:
        print(json.dumps({k: v for k, v in f.items() if k != "node"}, ensure_ascii=False))
    return 0


sys.exit(main())
