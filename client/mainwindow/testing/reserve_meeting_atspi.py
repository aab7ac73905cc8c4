#!/usr/bin/python3
"""The reserve-meeting run's own accessibility verbs, beside the harness's
(client/testing/corvala_atspi.py), in a process of its own in a client's
environment; each acts on the application "Corvala":

  items               the showing rows of every list and tree, one
                      "item NAME<TAB>DESCRIPTION" a line, then "items end"
  click NAME [DESC]   clicks the middle of the first showing row named
                      NAME (and described DESC when given); "clicked"
  search TEXT         replaces the text of the showing search field (the
                      one whose placeholder, its description, is "搜索")
                      by TEXT; "typed"
  described REGEX     the description of the first showing node whose
                      description matches REGEX whole; "described TEXT"
  button NAME         "button 1" when a push button named NAME shows, else
                      "button 0" (asked once, without waiting)
  clickbutton NAME    clicks the middle of the first showing button or
                      check box named NAME (the main window's tabs are
                      check boxes), as a mouse does; "clicked"
  hear BUTTON TEXT S  listens to the bridge's events, presses the showing
                      push button BUTTON and waits up to S seconds for a
                      label to read TEXT (a tip that shows for a moment);
                      "heard TEXT", else exits 1

Exits 1 when a node it needs is not found within its search.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "testing"))
from corvala_atspi import pyatspi, rawinput, shown, tree  # noqa: E402
ROWS = ("list item", "tree item", "table cell")
BUTTONS = ("push button", "toggle button", "check box")


def hear(app, button, text, seconds):
    from gi.repository import GLib
    heard = []

    def event(e):
        try:
            if e.source.roleName == "label" and e.source.name == text:
                heard.append(text)
                pyatspi.Registry.stop()
        except Exception:  # noqa: BLE001 (a node gone meanwhile)
            pass

    def press():
        app.findChild(lambda n: n.roleName == "push button" and
                      (n.name or "").strip() == button and
                      shown(n)).doActionNamed("Press")
        return False

    pyatspi.Registry.registerEventListener(
        event, "object:property-change:accessible-name",
        "object:state-changed:showing")
    GLib.idle_add(press)
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()
    if not heard:
        print("not heard", text, file=sys.stderr)
        return 1
    print("heard", text, flush=True)
    return 0


def main():
    app = tree.root.application("Corvala")
    verb, args = sys.argv[1], sys.argv[2:]
    if verb == "items":
        for n in app.findChildren(lambda n: n.roleName in ROWS and
                                  bool(n.name) and shown(n)):
            print("item %s\t%s" % (n.name, n.description or ""), flush=True)
        print("items end", flush=True)
    elif verb == "click":
        row = app.findChild(lambda n: n.roleName in ROWS and
                            (n.name or "") == args[0] and
                            (len(args) < 2 or n.description == args[1]) and
                            shown(n))
        x, y = row.position
        w, h = row.size
        rawinput.click(x + w // 2, y + h // 2)
        print("clicked", flush=True)
    elif verb == "search":
        field = app.findChild(lambda n: n.roleName == "text" and
                              n.description == "搜索" and shown(n))
        field.click()
        rawinput.pressKey("End")
        for _ in range(field.queryText().characterCount):
            rawinput.pressKey("BackSpace")
        field.typeText(args[0])
        print("typed", flush=True)
    elif verb == "described":
        pattern = re.compile(args[0], re.S)
        node = app.findChild(lambda n: pattern.fullmatch(n.description or "")
                             is not None and shown(n))
        print("described", node.description, flush=True)
    elif verb == "button":
        node = app.findChild(lambda n: n.roleName == "push button" and
                             (n.name or "").strip() == args[0] and shown(n),
                             retry=False, requireResult=False)
        print("button", 1 if node is not None else 0, flush=True)
    elif verb == "clickbutton":
        node = app.findChild(lambda n: n.roleName in BUTTONS and
                             (n.name or "").strip() == args[0] and shown(n))
        x, y = node.position
        w, h = node.size
        rawinput.click(x + w // 2, y + h // 2)
        print("clicked", flush=True)
    elif verb == "hear":
        return hear(app, args[0], args[1], float(args[2]))
    else:
        print("unknown verb", verb, file=sys.stderr)
        return 2
    return 0


sys.exit(main())
