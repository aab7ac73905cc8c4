#!/usr/bin/python3
"""Presses buttons of the demo through the accessibility bus.

usage: press_by_name.py WINDOW/NAME ...
PRESS_APP names the application (widgets_xvfb_demo by default). Each
argument names a top-level window by its accessible name and a button
in it; they are pressed in order through the button's own action.
"""

import os
import sys
import time

from dogtail.config import config

config.checkForA11y = False
# dogtail logs what it types (passwords too) to a file of its own.
config.logDebugToFile = False
config.defaultDelay = 0
config.actionDelay = 0
config.searchBackoffDuration = 0.1
config.searchCutoffCount = 50

import pyatspi  # noqa: E402
from dogtail import tree  # noqa: E402

pyatspi.setTimeout(2000, 2000)

BUTTONS = ("push button", "radio button", "toggle button")


def press(node):
    actions = node.actions
    for name in ("Press", "press", "Toggle", "toggle", "click"):
        if name in actions:
            actions[name].do()
            return name
    raise RuntimeError("no press action on %s: %s" % (node.name, list(actions)))


app = tree.root.application(os.environ.get("PRESS_APP", "widgets_xvfb_demo"))
for arg in sys.argv[1:]:
    window_name, button_name = arg.split("/", 1)
    # A plain top-level QWidget shows as a filler.
    window = app.findChild(lambda n: n.name == window_name, recursive=False)
    button = window.findChild(lambda n: n.name == button_name and
                              n.roleName in BUTTONS)
    action = press(button)
    print("%s: %s" % (arg, action), flush=True)
    # Qt carries out a press as an animated click that lands 100 ms later
    # and ignores another press until then.
    if action.lower() == "press":
        time.sleep(0.2)
