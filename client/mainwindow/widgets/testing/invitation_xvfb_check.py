#!/usr/bin/python3
"""Checks the invitation pop-up and the leave dialog on a real X server
(Xvfb), as a user meets them:

- the pop-up maps override-redirect, above a full-screen window (xwininfo);
- an xdotool drag moves it;
- "参会" and "拒绝" pressed by name through the accessibility bus (dogtail)
  give one answer each, and so does Escape typed with xdotool, since the
  pop-up takes the keyboard without a window manager;
- the host's leave dialog under exec() answers "离开会议" with 1.

usage: invitation_xvfb_check.py DEMO_PROGRAM
Every process it starts is ended by its id; every wait is bounded.
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402
from xvfb_session import Lines, check, failures, out, start, wait_for  # noqa: E402

DEMO = sys.argv[1]
def main():
    try:
        env = xs.open_session("xvfb-invitation-")
    except RuntimeError as e:
        check(False, str(e))
        return
    runtime = env["XDG_RUNTIME_DIR"]
    with open(os.path.join(runtime, "demo.log"), "wb") as log:
        demo = start([DEMO], xs.program_env(env), stdout=subprocess.PIPE,
                     stderr=log)
    lines = Lines(demo.stdout)
    check(lines.expect("ready", timeout=20) is not None, "the demo shows its windows")

    def window(name):
        found = wait_for(lambda: out(["xdotool", "search", "--onlyvisible",
                                      "--name", "^%s$" % name], env).split())
        return found[0] if found else None

    popup, backdrop = window("invitation"), window("backdrop")
    check(bool(popup and backdrop), "the pop-up and the full-screen window are mapped")
    if not (popup and backdrop):
        return
    info = out(["xwininfo", "-id", popup], env)
    check("Override Redirect State: yes" in info, "the pop-up is override-redirect")
    # xwininfo lists the root's children top first (no window manager
    # reparents them).
    tree = out(["xwininfo", "-root", "-children"], env)
    order = [l.split()[0] for l in tree.splitlines() if l.strip().startswith("0x")]
    ids = [int(w, 16) for w in order]
    above = (int(popup) in ids and int(backdrop) in ids and
             ids.index(int(popup)) < ids.index(int(backdrop)))
    check(above, "the pop-up stacks above the full-screen window (%s over %s in %s)" % (
        popup, backdrop, [hex(i) for i in ids]))

    def geometry():
        g = dict(l.split("=") for l in out(
            ["xdotool", "getwindowgeometry", "--shell", popup], env).split())
        return int(g["X"]), int(g["Y"])

    x0, y0 = geometry()
    subprocess.run(["xdotool", "mousemove", str(x0 + 20), str(y0 + 20),
                    "mousedown", "1"], env=env, timeout=10)
    for step in range(1, 6):
        subprocess.run(["xdotool", "mousemove", str(x0 + 20 + 10 * step),
                        str(y0 + 20 + 8 * step)], env=env, timeout=10)
        time.sleep(0.05)
    subprocess.run(["xdotool", "mouseup", "1"], env=env, timeout=10)
    moved = wait_for(lambda: geometry() == (x0 + 50, y0 + 40), timeout=5)
    check(bool(moved), "the drag moved the pop-up from (%d,%d) to %s" %
          (x0, y0, geometry()))

    press_env = dict(xs.client_env(env), PRESS_APP="invitation_xvfb_demo")
    script = os.path.join(HERE, "press_by_name.py")

    def press(window_name, name):
        r = subprocess.run(["/usr/bin/python3", script, "%s/%s" % (window_name, name)],
                           env=press_env, capture_output=True, text=True, timeout=60)
        check(r.returncode == 0, "dogtail pressed %s in %s%s" % (
            name, window_name, "" if r.returncode == 0 else ": " +
            (r.stdout + r.stderr).strip().replace("\n", " | ")))

    press("invitation", "参会")
    check(lines.expect("popup ") == "popup accept 5", "参会 accepted with 5")
    check(lines.expect("popup shown") is not None, "the next invitation is shown")
    # No window manager focuses an override-redirect window: the pop-up
    # takes the keyboard itself.
    subprocess.run(["xdotool", "key", "Escape"], env=env, timeout=10)
    line = lines.expect("popup ")
    check(line == "popup reject 5", "Escape rejected with 5 (%s)" % line)
    check(lines.expect("popup shown") is not None, "the third invitation is shown")
    press("invitation", "拒绝")
    line = lines.expect("popup ")
    check(line == "popup reject 5", "拒绝 rejected with 5 (%s)" % line)
    check(lines.expect("leave shown") is not None, "the leave dialog is shown")
    press("提示", "离开会议")
    line = lines.expect("leave ")
    check(line == "leave 1", "离开会议 left with 1 (%s)" % line)
    # Nothing answered twice.
    time.sleep(0.3)
    lines._pump(0.1)
    check(not [l for l in lines.lines if l.startswith("popup ")],
          "no further answer (%s)" % lines.lines)
    check(demo.poll() is None, "the demo is still running")


try:
    main()
finally:
    xs.stop_all()
sys.exit(1 if failures else 0)
