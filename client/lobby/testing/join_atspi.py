#!/usr/bin/python3
"""The join page's accessibility verbs for the join-by-number run, in a
process of its own (the client environment of xvfb_session), through
dogtail on the application "Corvala" of the session's bus:

  join NUMBER [NAME]  types NUMBER into the join page's number field (and
                      NAME into its name field, shown to guests only) and
                      presses its "加入会议"; "joining"
  password TEXT       types TEXT into the meeting-password dialog and
                      presses its "确认"; "confirmed"
  popup BUTTON        presses BUTTON of the showing invitation pop-up
                      (titled "会议邀请"); "answered"
  pick NAME           searches the showing invitee picker for NAME and
                      picks its row; "picked"

Exits 1 when the node is not found within its search.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "testing"))
from corvala_atspi import pyatspi, rawinput, replace_text, showing, shown, tree  # noqa: E402
NUMBER_HINT = "请输入会议号"
NAME_HINT = "请输入您的参会名(姓名或昵称)"





def field(app, hint, roles=("text",)):
    return app.findChild(lambda n: n.roleName in roles and
                         n.description == hint and shown(n))


def button(parent, name):
    # Exactly the name: the main window's entry of the same text carries
    # line breaks before it.
    return parent.findChild(lambda n: n.roleName == "push button" and
                            n.name == name and shown(n))


def main():
    app = tree.root.application("Corvala")
    verb, args = sys.argv[1], sys.argv[2:]
    if verb == "join":
        replace_text(field(app, NUMBER_HINT), args[0])
        if len(args) > 1:
            replace_text(field(app, NAME_HINT), args[1])
        button(app, "加入会议").doActionNamed("Press")
        print("joining", flush=True)
    elif verb == "password":
        box = app.findChild(lambda n: n.roleName in ("password text", "text")
                            and shown(n) and n.parent is not None and
                            n.parent.findChild(
                                lambda b: b.roleName == "push button" and
                                b.name == "确认", retry=False,
                                requireResult=False) is not None)
        replace_text(box, args[0])
        button(box.parent, "确认").doActionNamed("Press")
        print("confirmed", flush=True)
    elif verb == "popup":
        title = app.findChild(lambda n: n.roleName == "label" and
                              n.name == "会议邀请" and shown(n))
        top = title
        while top.parent is not None and top.parent.roleName != "application":
            top = top.parent
        button(top, args[0]).doActionNamed("Press")
        print("answered", flush=True)
    elif verb == "pick":
        replace_text(field(app, "搜索"), args[0])
        cell = app.findChild(lambda n: n.roleName == "table cell" and
                             n.name == args[0] and shown(n))
        if cell.description != "picked":
            cell.click()
        for _ in range(50):
            if cell.description == "picked":
                break
            time.sleep(0.1)
        print(cell.description, flush=True)
        return 0 if cell.description == "picked" else 1
    else:
        print("unknown verb", verb, file=sys.stderr)
        return 2
    return 0


sys.exit(main())
