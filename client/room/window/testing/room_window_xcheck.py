#!/usr/bin/python3
"""Checks a meeting's frame on a real X server (Xvfb) under a window
manager (openbox), as room_window_xtest shows it on a FakeRoom:

- a shot of the title bar matches its golden (compare -metric AE -fuzz
  2%; NYX_UPDATE_GOLDENS=1 rewrites it);
- a double click on the title bar (xdotool: raw input is the point)
  maximises the frame, as xprop's _NET_WM_STATE shows, and a second one
  restores it;
- the frame toolbar's full-screen button, pressed through the
  accessibility bus, puts the frame into full screen (_NET_WM_STATE) with
  its title bar hidden; Escape in the room window brings it back, title
  bar shown;
- the frame toolbar's leave button ("room_exit") closes the frame at once
  for a participant without leave tips, and the confirmation's leave
  button ("离开会议") closes it for one with them: each time the frame
  says sig_close_hide(0), is destroyed, and its window is gone.

usage: room_window_xcheck.py PROGRAM GOLDEN_FOLDER
Every process it starts is ended by its id; every wait is bounded.
"""

import json
import os
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402
from xvfb_session import check, out  # noqa: E402

PROGRAM, GOLDENS = sys.argv[1], sys.argv[2]
APP = "room_window_xtest"
LEAVE = "[nyx3.meeting.leave]"


def atspi(env, verb, name):
    r = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "room_window_atspi.py"),
                        APP, verb, name],
                       env=xs.client_env(env), capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        print("     pyatspi: %s" % (r.stdout + r.stderr).strip(), flush=True)
        return None
    if verb == "where":
        return json.loads(r.stdout.strip().splitlines()[-1])
    return "pressed" in r.stdout


def wm_state(env, window):
    return out(["xprop", "-id", window, "_NET_WM_STATE"], env)


def state(program, title=None):
    """[maximised, full screen, title shown] as "0"/"1" texts; the title
    bar's [x, y, w, h] into |title| when given."""
    program.send("state")
    line = program.lines.expect("state", timeout=10)
    at = program.lines.expect("title ", timeout=10) if line else None
    if title is not None and at:
        title[:] = [int(v) for v in at.split()[1:5]]
    return line.split()[1:] if line else None


def title_point(title):
    """A point on the title bar's clock side, away from its buttons."""
    x, y, w, h = title
    return x + 200, y + max(1, h // 2)


def xdotool(env, *args):
    subprocess.run(["xdotool"] + [str(a) for a in args], env=env, timeout=10)


def open_frame(program, tips):
    program.send("open %d" % tips)
    frame = program.lines.expect("frame ", timeout=15)
    title = program.lines.expect("title ", timeout=5)
    if not frame or not title:
        return None, None
    return frame.split()[1], [int(v) for v in title.split()[1:5]]


def press_on_toolbar(env, name):
    """Brings the toolbars up with the pointer on |name| and presses it."""
    where = atspi(env, "where", name)
    if where is None:
        # The toolbar hid itself: the pointer moving in the room window
        # shows it. It hides again after 3 s of a still pointer off the
        # toolbars, sooner than the lookup may find it on a busy machine:
        # the pointer keeps moving until it does.
        stop = threading.Event()

        def keep_moving():
            x = 600
            while not stop.is_set():
                xdotool(env, "mousemove", x, 500)
                x = 1201 - x
                stop.wait(0.5)

        mover = threading.Thread(target=keep_moving)
        mover.start()
        try:
            where = atspi(env, "where", name)
        finally:
            stop.set()
            mover.join()
    if where is None:
        return False
    xdotool(env, "mousemove", where["x"] + where["w"] // 2, where["y"] + where["h"] // 2)
    return bool(atspi(env, "press", name))


def ends_with_close_hide(env, program, window, what):
    line = program.lines.expect("close_hide", timeout=15)
    check(line == "close_hide 0", "%s: the frame says sig_close_hide(0) (%s)" % (what, line))
    gone = program.lines.expect("destroyed", timeout=10)
    check(gone is not None, "%s: the frame is destroyed" % what)
    check(xs.wait_for(lambda: "BadWindow" in subprocess.run(
        ["xprop", "-id", window, "WM_NAME"], env=env, capture_output=True,
        text=True, timeout=10).stderr, timeout=10),
        "%s: its window is gone" % what)


def title_shot(env, title):
    update = os.environ.get("NYX_UPDATE_GOLDENS")
    runtime = env["XDG_RUNTIME_DIR"]
    shot = os.path.join(runtime, "screen.png")
    subprocess.run(["import", "-window", "root", shot], env=env, timeout=30)
    golden = os.path.join(GOLDENS, "frame_title_bar.png")
    made = golden if update else os.path.join(runtime, "frame_title_bar.png")
    x, y, w, h = title
    subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", made],
                   timeout=30)
    if update:
        return
    n, total, message = xs.golden_difference(golden, made, env, fuzz="2%")
    check(0 <= n <= total // 50,
          "the title bar matches its golden (%d of %d pixels differ; %s)" % (n, total, message))


def main():
    try:
        env = xs.open_session("xvfb-frame-")
        xs.start_window_manager(env)
    except RuntimeError as e:
        check(False, str(e))
        return
    program = xs.Program(PROGRAM, env)
    check(program.lines.expect("ready", timeout=15) is not None, "the program starts")

    window, title = open_frame(program, 0)
    check(window is not None, "the frame is shown")
    if window is None:
        return
    # The pointer off the title bar's buttons for the shot.
    xdotool(env, "mousemove", 5, 1015)
    title_shot(env, title)
    tx, ty = title_point(title)
    xdotool(env, "mousemove", tx, ty, "click", "--repeat", 2, "--delay", 80, 1)
    maximised = xs.wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" in wm_state(env, window) and
                            "_NET_WM_STATE_MAXIMIZED_VERT" in wm_state(env, window))
    check(bool(maximised), "a title double click maximises the frame (%s)" %
          wm_state(env, window).strip())
    check(state(program, title) == ["1", "0", "1"], "the frame says it is maximised")
    tx, ty = title_point(title)
    xdotool(env, "mousemove", tx, ty, "click", "--repeat", 2, "--delay", 80, 1)
    restored = xs.wait_for(lambda: "MAXIMIZED" not in wm_state(env, window))
    check(bool(restored), "a second one restores it (%s)" % wm_state(env, window).strip())

    check(press_on_toolbar(env, "全屏"), "pyatspi presses the full-screen button")
    full = xs.wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in wm_state(env, window))
    check(bool(full), "the frame goes full screen (%s)" % wm_state(env, window).strip())
    check(xs.wait_for(lambda: state(program) == ["0", "1", "0"]),
          "in full screen the title bar is hidden (%s)" % state(program))
    # Escape reaches the room window once it has the focus.
    xdotool(env, "mousemove", 640, 500, "click", 1)
    xdotool(env, "key", "Escape")
    normal = xs.wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" not in wm_state(env, window))
    check(bool(normal), "Escape leaves full screen (%s)" % wm_state(env, window).strip())
    check(xs.wait_for(lambda: state(program) == ["0", "0", "1"]),
          "the title bar is back (%s)" % state(program))

    check(press_on_toolbar(env, LEAVE), "pyatspi presses the leave button")
    ends_with_close_hide(env, program, window, "room_exit without leave tips")

    window, _ = open_frame(program, 1)
    check(window is not None, "a second frame is shown")
    if window is None:
        return
    check(press_on_toolbar(env, LEAVE), "pyatspi presses its leave button")
    check(bool(atspi(env, "press", "离开会议")), "pyatspi presses the dialog's leave")
    ends_with_close_hide(env, program, window, "the dialog's leave")

    program.send("quit")
    xs.check_ends_cleanly(program.proc)


if __name__ == "__main__":
    try:
        main()
    finally:
        xs.stop_all()
    if xs.failures:
        print("%d check(s) failed" % len(xs.failures))
        sys.exit(1)
    print("all checks passed")
