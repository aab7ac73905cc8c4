#!/usr/bin/python3
"""The accessibility side of the first meeting's check, run in a process of
its own (the client environment of xvfb_session), through dogtail:

  first_meeting_atspi.py press NAME      presses the first showing button
                                         of Corvala named NAME; "pressed"
  first_meeting_atspi.py rows            the names of the showing rows of
                                         the participants' joined list
                                         (names and host marks), one "row
                                         NAME" a line, then "rows end"
  first_meeting_atspi.py answer BUTTON   presses BUTTON of the first
                                         showing message box or dialog that
                                         has one; "answered"

Exits 1 when the node is not found within its search.
"""

import sys

from dogtail.config import config

config.checkForA11y = False
config.defaultDelay = 0
config.actionDelay = 0
config.searchBackoffDuration = 0.1
config.searchCutoffCount = 50
import pyatspi  # noqa: E402
from dogtail import tree  # noqa: E402

pyatspi.setTimeout(2000, 2000)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def shown(node):
    """Showing with every ancestor: the bridge reports a row of a hidden
    list's page as showing."""
    while node is not None and node.roleName != "application":
        if not showing(node):
            return False
        node = node.parent
    return True


def under_heading(node, heading):
    """Whether the nearest label before |node| among its siblings reads
    |heading|."""
    parent = node.parent if node is not None else None
    if parent is None:
        return False
    label = None
    for c in parent.children:
        if c == node:
            break
        if c.roleName == "label":
            label = c.name
    return label == heading


def main():
    app = tree.root.application("Corvala")
    verb, arg = sys.argv[1], (sys.argv[2] if len(sys.argv) > 2 else "")
    if verb == "press":
        node = app.findChild(lambda n: (n.name or "").strip() == arg and
                             n.roleName in ("push button", "toggle button")
                             and showing(n))
        node.doActionNamed("Press")
        print("pressed", flush=True)
    elif verb == "rows":
        # The joined list, the one under its heading "已进入" (the members
        # not yet in the room have a list of their own).
        for n in app.findChildren(lambda n: n.roleName == "list item" and
                                  bool(n.name) and shown(n) and
                                  under_heading(n.parent, "已进入")):
            print("row", n.name, flush=True)
        print("rows end", flush=True)
    elif verb == "answer":
        box = app.findChild(lambda n: n.roleName in ("alert", "dialog") and
                            showing(n) and n.findChild(
                                lambda b: b.roleName == "push button" and
                                (b.name or "").strip() == arg,
                                retry=False, requireResult=False) is not None)
        box.findChild(lambda n: n.roleName == "push button" and
                      (n.name or "").strip() == arg).doActionNamed("Press")
        print("answered", flush=True)
    return 0


sys.exit(main())
