#!/usr/bin/python3
"""Finds the panels demo's widgets through the accessibility bus.

usage: panels_atspi.py press WINDOW NAME
       panels_atspi.py extents WINDOW NAME
       panels_atspi.py text WINDOW NAME
WINDOW is a top-level window's accessible name (its title), NAME a
widget's accessible name inside it. "press" runs the widget's press
action; "extents" prints its screen rectangle "X Y W H", "text" its
text.
"""

import os
import sys

import pyatspi

pyatspi.setTimeout(2000, 2000)
# The program's name on the bus; the panels demo unless NYX_ATSPI_APP names
# another.
APP = os.environ.get("NYX_ATSPI_APP", "panels_xtest")


def find(node, name, depth=0):
    if depth > 30:
        return None
    for child in node:
        if child is None:
            continue
        if child.name == name:
            return child
        found = find(child, name, depth + 1)
        if found is not None:
            return found
    return None


def main():
    command, window_name, name = sys.argv[1:4]
    desktop = pyatspi.Registry.getDesktop(0)
    app = next((a for a in desktop if a is not None and a.name == APP), None)
    if app is None:
        sys.exit("no application %s" % APP)
    window = next((w for w in app if w is not None and w.name == window_name), None)
    if window is None:
        sys.exit("no window %s among %s" % (window_name, [w.name for w in app]))
    node = find(window, name)
    if node is None:
        sys.exit("no %s in %s" % (name, window_name))
    if command == "press":
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        for wanted in ("Press", "press", "Toggle", "toggle", "click"):
            if wanted in names:
                action.doAction(names.index(wanted))
                print("pressed %s" % name)
                return
        sys.exit("no press action on %s: %s" % (name, names))
    if command == "extents":
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print("%d %d %d %d" % (e.x, e.y, e.width, e.height))
        return
    if command == "text":
        t = node.queryText()
        print(t.getText(0, t.characterCount))
        return
    sys.exit("unknown command %s" % command)


main()
