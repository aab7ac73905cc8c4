#!/usr/bin/python3
"""What the screens run reads of the client through the accessibility bus,
in a process of its own (the client environment of xvfb_session):

  look                every showing control (push, toggle, check and
                      radio button, page tab), label and window of the
                      application "Corvala": one JSON object a line (role,
                      name, description, text, its box x, y, w, h on the
                      screen, its parent's box, the name, box and place
                      among the application's windows of its window,
                      checked), then "end"
  menu_after CMD...   runs CMD (an xdotool click that opens a menu) and
                      waits for the menu that shows: its entries as above,
                      one a line, then "end"; exits 1 when none shows
"""

import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from corvala_atspi import CONTROLS, showing, window_of  # noqa: E402
import pyatspi  # noqa: E402
from dogtail import tree  # noqa: E402

# What a person reads or presses on a screen.
SEEN = CONTROLS + ("page tab", "label", "menu item", "check menu item",
                   "list item")
WINDOWS = ("frame", "dialog", "alert", "window", "filler")


def box(node):
    b = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return b.x, b.y, b.width, b.height


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, -1)
    except (NotImplementedError, AttributeError, Exception):
        return ""


def top_level(node, app):
    """The top-level window that holds |node|."""
    while node is not None:
        parent = node.parent
        if parent is None or parent == app:
            return node
        node = parent
    return None


def record(node, app):
    x, y, w, h = box(node)
    top = top_level(node, app) if app is not None else None
    parent = node.parent
    px = py = pw = ph = 0
    if parent is not None and parent != app:
        try:
            px, py, pw, ph = box(parent)
        except Exception:
            pass
    state = node.getState()
    return {"role": node.roleName, "name": node.name or "",
            "description": node.description or "", "text": text_of(node),
            "x": x, "y": y, "w": w, "h": h,
            "parent": [px, py, pw, ph], "parent_role": parent.roleName
            if parent is not None else "",
            "window": window_of(node, app) if app is not None else "",
            "window_box": list(box(top)) if top is not None else [],
            # Which window it is: two windows may share a title and a box.
            "window_index": top.getIndexInParent() if top is not None
            else -1,
            "checked": state.contains(pyatspi.STATE_CHECKED),
            # A shade: an empty widget over the whole of its window, which
            # a window page over it darkens.
            "shade": node.roleName == "filler" and node.childCount == 0 and
            top is not None and top != node and list(box(top)) == [x, y, w, h]}


def walk(node, found, depth=0):
    if node is None or depth > 40:
        return
    try:
        role = node.roleName
        count = node.childCount
    except Exception:
        return
    if depth > 0 and not showing(node):
        return
    if role in SEEN or role in WINDOWS and depth == 1 or \
            role == "filler" and depth > 1 and count == 0:
        found.append(node)
    for i in range(count):
        try:
            walk(node.getChildAtIndex(i), found, depth + 1)
        except Exception:
            continue


def print_nodes(nodes, app):
    for n in nodes:
        try:
            r = record(n, app)
        except Exception:
            continue
        # Of the empty fillers, the shades alone.
        if n.roleName == "filler" and not r["shade"] and \
                r["window_box"] != [r["x"], r["y"], r["w"], r["h"]]:
            continue
        if r["w"] > 0 and r["h"] > 0:
            print(json.dumps(r, ensure_ascii=False), flush=True)
    print("end", flush=True)


def menu_after(command, timeout=10.0):
    """The popup that shows after |command| runs: a menu is no child of
    the application; it is caught by its showing event."""
    from gi.repository import GLib
    menus = []
    start = time.monotonic()

    def on_event(event):
        source = event.source
        if event.detail1 == 1 and source is not None and \
                source.getRoleName() in ("popup menu", "menu"):
            menus.append(source)
            pyatspi.Registry.stop()

    def check():
        if time.monotonic() - start > timeout:
            pyatspi.Registry.stop()
            return False
        return True

    def run():
        subprocess.run(command, timeout=10)
        return False

    kind = "object:state-changed:showing"
    pyatspi.Registry.registerEventListener(on_event, kind)
    GLib.timeout_add(100, run)
    GLib.timeout_add(200, check)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_event, kind)
    return menus[0] if menus else None


def main():
    verb, args = sys.argv[1], sys.argv[2:]
    if verb == "menu_after":
        menu = menu_after(args)
        if menu is None:
            print("no menu shows", file=sys.stderr)
            return 1
        entries = [c for c in menu.children
                   if c.roleName in ("menu item", "check menu item") and
                   showing(c)]
        print_nodes(entries, None)
        return 0
    app = tree.root.application("Corvala")
    if verb == "look":
        found = []
        walk(app, found)
        print_nodes(found, app)
    else:
        print("unknown verb", verb, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
