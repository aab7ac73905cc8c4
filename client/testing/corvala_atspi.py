#!/usr/bin/python3
"""The accessibility side of the whole-program runs, in a process of its
own (the client environment of xvfb_session), through dogtail; each verb
acts on the application "Corvala" of the session's bus:

  press NAME          presses the first showing button named NAME
                      (push, toggle); "pressed"
  answer BUTTON       presses BUTTON of the last showing message box or
                      dialog that has one; "answered"
  rows                the showing rows of the participants' joined list
                      (under its heading "已进入"), one "row NAME" a line,
                      then "rows end"
  front               presses the front page's "登录"; "pressed"
  signin USER PASS    fills the login page (the user only when empty, the
                      password always) and presses "登录"; "signed USER"
  find REGEX [any]    a label whose whole text matches REGEX, showing
                      (or anywhere); "found TEXT"
  fill INDEX TEXT     replaces the text of the INDEX-th (from 0) showing
                      text field by TEXT; "filled"
  checked NAME        "checked 1" or "checked 0" for the first showing
                      check box or toggle button named NAME

Verbs of the client's milestone run (milestone_xcheck.py):

  click NAME          clicks (mouse) the last showing node named NAME (a
                      check box the user clicks; the bridge's toggle
                      does not click it); "clicked"
  press_last NAME     presses the last showing button named NAME (the
                      topmost page's, where two pages have one); "pressed"
  press_any NAME      presses the last button named NAME, shown or not
                      (a toolbar hidden while the pointer rests); "pressed"
  press_desc DESC     presses the last showing button described DESC;
                      "pressed"
  type DESC TEXT [enter]
                      replaces the text of the showing field whose
                      description (or name) is DESC by TEXT, then presses
                      Return when asked; "typed"

Verbs of the screens run (screens_xcheck.py):

  controls            every showing push button, toggle button, check box
                      and radio button: one JSON object a line (role,
                      name, x, y, w, h on the screen, and the title of
                      its window), then "end"

Exits 1 when the node is not found within its search.

The runs' own drivers import its settings and node tests (showing, shown,
named, replace_text) from here.
"""

import json
import os
import re
import sys
import time

from dogtail.config import config

config.checkForA11y = False
# dogtail logs what it types (passwords too) to a file of its own.
config.logDebugToFile = False
config.logDebugToStdOut = False
config.defaultDelay = 0
config.actionDelay = 0
config.typingDelay = 0.01
config.searchBackoffDuration = 0.1
config.searchCutoffCount = 50
import pyatspi  # noqa: E402
from dogtail import rawinput, tree  # noqa: E402

pyatspi.setTimeout(2000, 2000)
BUTTONS = ("push button", "toggle button")
# What a person can press.
CONTROLS = ("push button", "toggle button", "check box", "radio button")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_nodes import walk  # noqa: E402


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


def named(name, roles):
    return lambda n: (n.name or "").strip() == name and \
        n.roleName in roles and showing(n)


def replace_text(field, text):
    field.click()
    rawinput.pressKey("End")
    for _ in range(field.queryText().characterCount):
        rawinput.pressKey("BackSpace")
    if text:
        field.typeText(text)


def window_of(node, app):
    """The name (title) of the top-level window that holds |node|."""
    while node is not None:
        parent = node.parent
        if parent is None or parent == app:
            return node.name
        node = parent
    return ""


def main():
    app = tree.root.application("Corvala")
    verb, args = sys.argv[1], sys.argv[2:]
    if verb == "press":
        app.findChild(named(args[0], BUTTONS)).doActionNamed("Press")
        print("pressed", flush=True)
    elif verb == "answer":
        # The last box that shows one: the room window, a dialog to the bus
        # too, holds the toolbar's buttons, which may read as a box's.
        def boxes():
            return app.findChildren(
                lambda n: n.roleName in ("alert", "dialog") and
                showing(n) and n.findChild(
                    named(args[0], ("push button",)), retry=False,
                    requireResult=False) is not None)
        found = boxes()
        for _ in range(config.searchCutoffCount):
            if found:
                break
            time.sleep(config.searchBackoffDuration)
            found = boxes()
        found[-1].findChild(named(args[0], ("push button",))).doActionNamed(
            "Press")
        print("answered", flush=True)
    elif verb == "rows":
        for n in app.findChildren(lambda n: n.roleName == "list item" and
                                  bool(n.name) and shown(n) and
                                  under_heading(n.parent, "已进入")):
            print("row", n.name, flush=True)
        print("rows end", flush=True)
    elif verb == "front":
        app.findChild(named("登录", ("push button",))).doActionNamed("Press")
        print("pressed", flush=True)
    elif verb == "signin":
        user = app.findChild(lambda n: n.roleName == "text" and showing(n))
        if not user.queryText().getText(0, -1):
            replace_text(user, args[0])
        pwd = app.findChild(lambda n: n.roleName == "password text" and
                            showing(n))
        replace_text(pwd, args[1])
        app.findChild(named("登录", ("push button",))).doActionNamed("Press")
        print("signed", user.queryText().getText(0, -1), flush=True)
    elif verb == "find":
        pattern = re.compile(args[0])
        anywhere = len(args) > 1
        node = app.findChild(lambda n: n.roleName == "label" and
                             pattern.fullmatch(n.name or "") is not None and
                             (anywhere or showing(n)))
        print("found", node.name, flush=True)
    elif verb == "fill":
        fields = [n for n in app.findChildren(
            lambda n: n.roleName in ("text", "password text") and shown(n))]
        replace_text(fields[int(args[0])], args[1])
        print("filled", flush=True)
    elif verb == "checked":
        node = app.findChild(named(args[0], ("check box", "toggle button")))
        print("checked", 1 if node.getState().contains(
            pyatspi.STATE_CHECKED) else 0, flush=True)
    # --- verbs of the client's milestone run
    elif verb == "click":
        nodes = app.findChildren(lambda n: (n.name or "").strip() == args[0]
                                 and shown(n))
        nodes[-1].click()
        print("clicked", flush=True)
    elif verb == "press_last":
        nodes = app.findChildren(named(args[0], BUTTONS))
        nodes[-1].doActionNamed("Press")
        print("pressed", flush=True)
    elif verb == "press_any":
        nodes = app.findChildren(lambda n: (n.name or "").strip() == args[0]
                                 and n.roleName in BUTTONS)
        nodes[-1].doActionNamed("Press")
        print("pressed", flush=True)
    elif verb == "press_desc":
        nodes = app.findChildren(lambda n: (n.description or "") == args[0]
                                 and n.roleName in BUTTONS and shown(n))
        nodes[-1].doActionNamed("Press")
        print("pressed", flush=True)
    elif verb == "type":
        field = app.findChild(lambda n: n.roleName in ("text",
                                                       "password text") and
                              args[0] in (n.description, n.name) and
                              shown(n))
        replace_text(field, args[1])
        if len(args) > 2 and args[2] == "enter":
            rawinput.pressKey("Return")
        print("typed", flush=True)
    # --- end of the milestone run's verbs
    # --- the screens run (screens_xcheck.py)
    elif verb == "controls":
        # Every control a person can press that shows, with its name and
        # where it is on the screen: one JSON object a line, then "end".
        found = []
        walk(app, lambda role: role in CONTROLS, found)
        for f in found:
            if f["w"] > 0 and f["h"] > 0 and shown(f["node"]):
                line = {k: f[k] for k in ("role", "name", "x", "y", "w", "h")}
                line["window"] = window_of(f["node"], app)
                print(json.dumps(line, ensure_ascii=False), flush=True)
        print("end", flush=True)
    # --- end of the screens run's verbs
    else:
        print("unknown verb", verb, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
