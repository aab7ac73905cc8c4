#!/usr/bin/python3
"""The accessibility verbs of the two-client run that the harness's
corvala_atspi.py has not, in a process of their own (the client
environment of xvfb_session), through dogtail and pyatspi:

  press_last NAME       presses the last showing button named NAME (the
                        join page's "加入会议" after the main window's);
                        "pressed"
  click_at NAME         clicks the first showing button, check box or
                        toggle button named NAME where it stands
                        (xdotool: its toggle action changes its state
                        only); "clicked"
  toggle NAME 0|1       sets the first showing check box or toggle button
                        named NAME to the state; "toggled N"
  rowmenu ROW ENTRY     opens the menu of the participants' row whose name
                        starts with ROW (the pointer on the row, a click
                        on its "更多操作") and triggers its ENTRY; the
                        entries shown, one "entry TEXT" a line, then
                        "triggered ENTRY"
  shows NAME            whether a node named NAME (any role) shows, at
                        once; "shows"
  rows HEADING          the showing rows of the participants' list under
                        the label HEADING ("已进入", "待进入"), one "row
                        NAME" a line, then "rows end"
  dump                  the showing tree, one "ROLE NAME" a line, indented

Exits 1 when a node is not found within its search. CORVALA_PID names
the program's process (its X windows tell when a menu opened).
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "testing"))
from corvala_atspi import BUTTONS, named, pyatspi, showing, shown, tree  # noqa: E402





def centre(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x + e.width // 2, e.y + e.height // 2


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True,
                   timeout=20)


def x_windows():
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                        os.environ["CORVALA_PID"]], capture_output=True,
                       text=True, timeout=20)
    return set(r.stdout.split())


def catch_popup(trigger, timeout, patience=15):
    """The menu that shows after |trigger()| runs, or None: a popup is no
    child of the application; it is caught by its showing event. When no
    new X window shows within |timeout| s nothing opened; one that shows
    is waited for on the bus up to |patience| s (its event can lag under
    load)."""
    from gi.repository import GLib
    menus = []
    before = x_windows()
    start = time.monotonic()

    def on_event(event):
        source = event.source
        if event.detail1 == 1 and source is not None and \
                source.getRoleName() in ("popup menu", "menu"):
            menus.append(source)
            pyatspi.Registry.stop()

    def check():
        waited = time.monotonic() - start
        opened = bool(x_windows() - before)
        if waited > patience or waited > timeout and not opened:
            pyatspi.Registry.stop()
            return False
        return True

    def run():
        trigger()
        return False

    kind = "object:state-changed:showing"
    pyatspi.Registry.registerEventListener(on_event, kind)
    GLib.timeout_add(100, run)
    GLib.timeout_add(500, check)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_event, kind)
    return menus[0] if menus else None


def menu_entries(menu):
    return [n for n in menu.children
            if n.roleName in ("menu item", "check menu item") and showing(n)]


def dump(node, depth):
    if depth > 1 and not showing(node):
        return
    if node.roleName not in ("filler", "panel") or node.name:
        print("  " * depth + "%s %r" % (node.roleName, node.name), flush=True)
    for c in node.children:
        dump(c, depth + 1)


def main():
    app = tree.root.application("Corvala")
    verb, args = sys.argv[1], sys.argv[2:]
    if verb == "press_last":
        nodes = app.findChildren(named(args[0], BUTTONS))
        if not nodes:
            return 1
        nodes[-1].doActionNamed("Press")
        print("pressed", flush=True)
    elif verb == "toggle":
        node = app.findChild(named(args[0], ("check box", "toggle button")))
        want = args[1] == "1"
        if node.getState().contains(pyatspi.STATE_CHECKED) != want:
            # Qt names a check box's action "Toggle", a button's "Press".
            action = node.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            action.doAction(names.index("Toggle") if "Toggle" in names
                            else 0)
        print("toggled", int(node.getState().contains(
            pyatspi.STATE_CHECKED)), flush=True)
    elif verb == "rowmenu":
        row = app.findChild(lambda n: n.roleName == "list item" and
                            (n.name or "").startswith(args[0]) and
                            shown(n))
        e = row.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        y = e.y + e.height // 2
        # The row's menu button shows at its right end while the pointer
        # is over the row; the list shows no widget of a row on the bus,
        # so the button is clicked where it stands.
        xdotool("mousemove", e.x + e.width // 2, y)
        menu = None
        for offset in (42, 36, 48, 30, 54, 24):
            x = e.x + e.width - offset
            menu = catch_popup(lambda: xdotool("mousemove", x, y, "click",
                                               1), 1.5)
            if menu is not None:
                break
        if menu is None:
            print("no menu", flush=True)
            return 1
        entries = menu_entries(menu)
        for n in entries:
            print("entry", n.name, flush=True)
        chosen = [n for n in entries if (n.name or "").strip() == args[1]]
        if not chosen:
            xdotool("key", "Escape")
            return 1
        # Clicked, not its action: the entry's slot may run a modal box,
        # which would hold the bus call's answer.
        x, y = centre(chosen[0])
        xdotool("mousemove", x, y, "click", 1)
        print("triggered", args[1], flush=True)
    elif verb == "click_at":
        node = app.findChild(named(args[0], tuple(BUTTONS) +
                                   ("check box", "toggle button")))
        x, y = centre(node)
        xdotool("mousemove", x, y, "click", 1)
        print("clicked", flush=True)
    elif verb == "shows":
        node = app.findChild(lambda n: (n.name or "").strip() == args[0] and
                             showing(n), retry=False, requireResult=False)
        if node is None:
            return 1
        print("shows", flush=True)
    elif verb == "rows":
        # The list that follows its heading among the page's children.
        for heading in app.findChildren(lambda n: n.roleName == "label" and
                                        n.name == args[0] and shown(n)):
            siblings = list(heading.parent.children)
            after = siblings[siblings.index(heading) + 1:]
            lists = [n for n in after if n.roleName == "list"][:1]
            for n in (lists[0].children if lists else []):
                if n.roleName == "list item" and n.name and showing(n):
                    print("row", n.name, flush=True)
        print("rows end", flush=True)
    elif verb == "dump":
        dump(app, 0)
    else:
        print("unknown verb", verb, file=sys.stderr)
        return 2
    return 0


sys.exit(main())
