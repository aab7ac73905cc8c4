#!/usr/bin/python3
"""The lobby join benchmark's hands: one long-lived dogtail process on the
application "Corvala" of the session's bus (the client environment of
xvfb_session), so that no start-up of its own falls in a measured span.
Reads commands on standard input, one a line, and answers each:

  open                presses the main window's "加入会议" entry (its name
                      carries line breaks before the text); "opened"
  join NUMBER         types NUMBER into the join page's number field,
                      then prints "click T" (time.monotonic() just before
                      the click) and clicks the page's "加入会议" with the
                      pointer;
                      "joining"
  quit                ends; also the end of the input

A failed command answers "error TEXT" and the process goes on.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "testing"))
from corvala_atspi import pyatspi, rawinput, shown, tree  # noqa: E402
NUMBER_HINT = "请输入会议号"
JOIN = "加入会议"



def say(*words):
    print(" ".join(str(w) for w in words), flush=True)


def main():
    app = tree.root.application("Corvala")
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        try:
            if words[0] == "quit":
                break
            if words[0] == "open":
                app.findChild(lambda n: n.roleName == "push button" and
                              (n.name or "").strip() == JOIN and
                              n.name != JOIN and shown(n)).doActionNamed(
                                  "Press")
                say("opened")
            elif words[0] == "join":
                field = app.findChild(lambda n: n.roleName == "text" and
                                      n.description == NUMBER_HINT and
                                      shown(n))
                field.click()
                rawinput.pressKey("End")
                for _ in range(field.queryText().characterCount):
                    rawinput.pressKey("BackSpace")
                field.typeText(words[1])
                button = app.findChild(lambda n: n.roleName == "push button"
                                       and n.name == JOIN and shown(n))
                # The pointer's click, as a user joins: the bridge's
                # "Press" action would animate the press (the button held
                # down a tenth of a second before it clicks), which no
                # click of the mouse waits for.
                say("click", "%.6f" % time.monotonic())
                button.click()
                say("joining")
            else:
                say("error unknown command", words[0])
        except Exception as e:  # noqa: BLE001 - reported, the loop goes on
            say("error", type(e).__name__, str(e).replace("\n", " ")[:200])
    return 0


sys.exit(main())
