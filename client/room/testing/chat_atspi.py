#!/usr/bin/python3
"""The accessibility side of the chat run, in a process of its own (the
client environment of xvfb_session):

  chat_atspi.py send APP TEXT   clicks into the showing chat input of APP,
                                types TEXT through the accessibility
                                bus's keyboard, checks the input holds it
                                and presses Enter; "sent" or "missing WHAT"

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

WAIT = 10.0
INPUT = "消息"
RETURN_KEYSYM = 0xff0d


def showing_input(app):
    end = time.monotonic() + WAIT
    while True:
        found = []
        walk(app, lambda role: "text" in role or "paragraph" in role, found)
        for f in found:
            if f["name"] == INPUT and f["showing"] and f["w"] > 0:
                return f
        if time.monotonic() > end:
            return None
        time.sleep(0.2)


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except Exception:
        return None


def send(app, text):
    field = showing_input(app)
    if field is None:
        print("missing %s" % INPUT, flush=True)
        return 1
    # No window manager gives focus: a click into the field does.
    subprocess.run(["xdotool", "mousemove",
                    str(field["x"] + field["w"] // 2),
                    str(field["y"] + field["h"] // 2), "click", "1"],
                   timeout=10, check=False)
    end = time.monotonic() + WAIT
    while not field["node"].getState().contains(pyatspi.STATE_FOCUSED):
        if time.monotonic() > end:
            print("missing focus", flush=True)
            return 1
        time.sleep(0.1)
    pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)
    end = time.monotonic() + WAIT
    while text_of(field["node"]) != text:
        if time.monotonic() > end:
            print("missing typed text (%r)" % text_of(field["node"]),
                  flush=True)
            return 1
        time.sleep(0.1)
    pyatspi.Registry.generateKeyboardEvent(RETURN_KEYSYM, None,
                                           pyatspi.KEY_SYM)
    print("sent", flush=True)
    return 0


def main():
    what, name = sys.argv[1], sys.argv[2]
    app = app_named(name)
    if app is None:
        print("missing application %s" % name, flush=True)
        return 1
    if what == "send":
        return send(app, sys.argv[3])
    print("unknown %s" % what, flush=True)
    return 1


sys.exit(main())
