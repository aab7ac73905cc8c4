"""The accessibility tree of a program under test, for the outside checks'
accessibility sides (run in the client environment of xvfb_session)."""

import time

import pyatspi

pyatspi.setTimeout(2000, 2000)


def app_named(name, timeout=10.0):
    """The application called |name| on the bus, waiting up to |timeout|
    seconds for it to appear; None when it does not."""
    end = time.monotonic() + timeout
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        if time.monotonic() > end:
            return None
        time.sleep(0.2)


def walk(node, keep, found, depth=0):
    """Appends to |found| every node below |node| whose role name |keep|
    accepts: role, name, node, showing, and x, y, w, h on the screen."""
    if node is None or depth > 40:
        return
    try:
        role = node.getRoleName()
        name = node.name
        count = node.childCount
    except Exception:
        return
    if keep(role):
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        found.append({"role": role, "name": name, "node": node,
                      "showing": node.getState().contains(pyatspi.STATE_SHOWING),
                      "x": box.x, "y": box.y, "w": box.width, "h": box.height})
    for i in range(count):
        walk(node.getChildAtIndex(i), keep, found, depth + 1)
