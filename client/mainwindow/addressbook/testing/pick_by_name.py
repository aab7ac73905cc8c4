#!/usr/bin/python3
"""Reads and clicks rows of the address-book demo through the accessibility
bus.

usage: pick_by_name.py describe WINDOW NAME
       pick_by_name.py click WINDOW NAME
"describe" prints the row's description; "click" clicks the row's middle
and prints "clicked".
"""

import sys

from dogtail.config import config

config.checkForA11y = False
# dogtail logs what it types (passwords too) to a file of its own.
config.logDebugToFile = False
config.defaultDelay = 0
config.actionDelay = 0
config.searchBackoffDuration = 0.1
config.searchCutoffCount = 50

import pyatspi  # noqa: E402
from dogtail import rawinput, tree  # noqa: E402

pyatspi.setTimeout(2000, 2000)

what, window_name, row_name = sys.argv[1:4]
app = tree.root.application("addressbook_xvfb_demo")
window = app.findChild(lambda n: n.name == window_name, recursive=False)
row = window.findChild(lambda n: n.name == row_name and
                       n.roleName in ("table cell", "tree item", "list item"))
if what == "describe":
    print(row.description, flush=True)
else:
    x, y = row.position
    w, h = row.size
    rawinput.click(x + w // 2, y + h // 2)
    print("clicked", flush=True)
