#!/usr/bin/python3
"""Checks the room window's toolbar hiding on a real X server (Xvfb) under
a window manager (openbox), with the pointer moved by xdotool over the
frame that room_layout_xtest shows:

- with the pointer gone from the window, the bottom toolbar hides about a
  second after the window saw it leave (its toolbar-hide timer), and does
  not come back while the pointer stays away;
- the pointer back over the window shows it again at once;
- resting in the middle of the window, the pointer hides it about three
  seconds after its last move (the mouse-idle timer);
- resting on the bottom toolbar, the pointer keeps it shown;
- ImageMagick shots of the window with its toolbars and without them match
  their goldens (compare -metric AE -fuzz 2%; NYX_UPDATE_GOLDENS=1
  rewrites them).

usage: room_layout_xcheck.py PROGRAM GOLDEN_FOLDER
Every process it starts is ended by its id; every wait is bounded.
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402
from xvfb_session import check  # noqa: E402

PROGRAM, GOLDENS = sys.argv[1], sys.argv[2]
SCREEN = (1800, 1100)
# The timers' intervals, how far a tick may come late on a busy machine,
# and how early: Qt's coarse timers may fire up to 5 % before their time.
HIDE_MS, IDLE_MS, LATE_MS = 1000, 3000, 700
EARLY = 0.94


def pointer(env, x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=env, timeout=10)


def until(program, prefix, timeout):
    """The report lines up to the first that starts with |prefix| (which
    ends the list), or None when none came within |timeout| s."""
    seen = []
    end = time.monotonic() + timeout
    while True:
        line = program.lines.expect("", timeout=max(0.0, end - time.monotonic()))
        if line is None:
            return None
        seen.append(line)
        if line.startswith(prefix):
            return seen


def at(line):
    return int(line.split()[1])


def last_move(lines):
    moves = [at(l) for l in lines if l.startswith("move ")]
    return moves[-1] if moves else None


def shot(env, place, name):
    """Compares the screen's |place| (x, y, w, h) with the golden |name|."""
    update = os.environ.get("NYX_UPDATE_GOLDENS")
    runtime = env["XDG_RUNTIME_DIR"]
    screen = os.path.join(runtime, "screen.png")
    subprocess.run(["import", "-window", "root", screen], env=env, timeout=30)
    golden = os.path.join(GOLDENS, name + ".png")
    made = golden if update else os.path.join(runtime, name + ".png")
    x, y, w, h = place
    subprocess.run(["convert", screen, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                    made], timeout=30)
    if update:
        return
    n, total, message = xs.golden_difference(golden, made, env, fuzz="2%")
    check(0 <= n <= total // 50,
          "the shot %s matches its golden (%d of %d pixels differ; %s)" %
          (name, n, total, message))


def main():
    try:
        env = xs.open_session("xvfb-room-layout-",
                              screens=("%dx%dx24" % SCREEN,))
        xs.start_window_manager(env)
    except RuntimeError as e:
        check(False, str(e))
        return
    away = (SCREEN[0] - 20, SCREEN[1] - 20)
    pointer(env, *away)
    program = xs.Program(PROGRAM, env)
    check(program.lines.expect("ready", timeout=20) is not None, "the program shows its frame")
    # The window manager may still place the frame: ask where it ended up.
    time.sleep(0.5)
    program.send("where")
    window = program.lines.expect("window ", timeout=10)
    toolbar = program.lines.expect("toolbar ", timeout=10)
    if window is None or toolbar is None:
        check(False, "the program tells where its window is")
        return
    wx, wy, ww, wh = (int(v) for v in window.split()[1:5])
    tx, ty, tw, th = (int(v) for v in toolbar.split()[1:5])
    check(wx + ww < away[0] and wy + wh < away[1] and th > 0,
          "the window (%s) and its toolbar (%s) lie on the screen, away from the "
          "pointer's rest" % (window, toolbar))
    centre = (wx + ww // 2, wy + wh // 3)
    shot(env, (wx, wy, ww, wh), "room_window_toolbars")

    # In, then out again.
    pointer(env, *centre)
    check(until(program, "enter ", 5) is not None, "the window sees the pointer come in")
    pointer(env, *away)
    left = until(program, "leave ", 5)
    hidden = until(program, "hidden ", 5) if left else None
    delay = at(hidden[-1]) - at(left[-1]) if hidden else None
    check(delay is not None and HIDE_MS * EARLY <= delay <= HIDE_MS + LATE_MS,
          "the toolbar hides about a second after the pointer left (%s ms)" % delay)
    check(until(program, "shown ", 2.5) is None,
          "it stays hidden while the pointer stays away")
    shot(env, (wx, wy, ww, wh), "room_window_hidden")

    # Back in: shown at once.
    pointer(env, *centre)
    back = until(program, "shown ", 5)
    check(back is not None, "the pointer back over the window shows it again")

    # Resting in the middle: hidden after the idle time.
    pointer(env, centre[0] + 5, centre[1] + 5)
    idle = until(program, "hidden ", IDLE_MS / 1000.0 + 5)
    moved = last_move((back or []) + (idle or []))
    delay = at(idle[-1]) - moved if idle and moved is not None else None
    check(delay is not None and IDLE_MS * EARLY <= delay <= IDLE_MS + LATE_MS,
          "resting in the middle, the pointer hides it about three seconds after its "
          "last move (%s ms)" % delay)

    # Resting on the toolbar: it shows and stays.
    pointer(env, tx + tw // 2, ty + th // 2)
    check(until(program, "shown ", 5) is not None, "a move over its place shows it")
    check(until(program, "hidden ", IDLE_MS / 1000.0 + 1.5) is None,
          "resting on the toolbar keeps it shown past the idle time")

    program.send("quit")
    xs.check_ends_cleanly(program.proc)


try:
    main()
finally:
    xs.stop_all()
sys.exit(1 if xs.failures else 0)
