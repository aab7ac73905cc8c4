#!/usr/bin/python3
"""Checks the room window's toolbars on a real X server (Xvfb with two
screens joined by Xinerama, 1280x1024 and 1600x900: Xvfb puts both at the
origin, so the sizes tell them apart) under a window manager (openbox), as
toolbars_xtest shows them: the frame and switch toolbars in a window on the
first screen, the screen toolbar on the second.

- Qt sees both screens in index order; the screen toolbar's slide runs on
  the second;
- xdotool getwindowgeometry reads the screen toolbar centred at the second
  screen's top, then, after the idle time with the pointer elsewhere, 60
  pixels above it (the strip alone shows), where it stays;
- xprop shows it kept above other windows, and stacked above the room
  window;
- ImageMagick shots of the three toolbars match their goldens (compare
  -metric AE -fuzz 2%; NYX_UPDATE_GOLDENS=1 rewrites them);
- pyatspi finds every shown button of the toolbars by its caption, inside
  its toolbar, and none of the hidden ones showing.

usage: toolbars_xcheck.py PROGRAM GOLDEN_FOLDER
Every process it starts is ended by its id; every wait is bounded.
"""

import json
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402
from xvfb_session import check, out  # noqa: E402

PROGRAM, GOLDENS = sys.argv[1], sys.argv[2]
APP = "toolbars_xtest"
SCREENS = ("1280x1024x24", "1600x900x24")
# The screen toolbar is 90 high; collapsed, its lower 30 show.
COLLAPSE = 60
IDLE_S = 6.0

# Captions of the shown buttons, by toolbar; the frame toolbar's first two
# carry two line breaks before the word, which push it below the icon.
SHOWN = {
    "frame": ["布局", "全屏", "[nyx3.meeting.share_screen]", "[nyx3.more]",
              "[nyx3.meeting.leave]", "[nyx3.meeting.video]", "[nyx3.meeting.mic]",
              "[nyx3.meeting.invite]", "[nyx3.meeting.user]", "[nyx3.meeting.chat]"],
    "switch": ["[nyx3.meeting.gallery_mode]"],
    "screen": ["麦克风", "摄像头", "参会者", "注释", "更多", "结束共享"],
}
# Buttons built hidden: the media settings and the record group.
HIDDEN = ["设置", "暂停", "继续", "停止", "[nyx3.meeting.record]"]


class Program(xs.Program):
    def __init__(self, env):
        super().__init__(PROGRAM, env)

    def read_journal(self):
        """{"screens": [(x, y, w, h)], "place": {name: (x, y, w, h)},
        "slide": (x1, y1, x2, y2)}, or None."""
        journal = {"screens": [], "place": {}, "slide": None}
        while True:
            line = self.lines.expect("", timeout=10)
            if line is None:
                return None
            words = line.split()
            if line == "journal end":
                return journal
            if words[0] == "screen":
                journal["screens"].append(tuple(int(v) for v in words[2:6]))
            elif words[0] == "place":
                journal["place"][words[1]] = tuple(int(v) for v in words[2:6])
            elif words[0] == "slide":
                journal["slide"] = tuple(int(v) for v in words[1:5])

    def journal(self):
        self.send("journal")
        return self.read_journal()


def geometry(env, window):
    """(x, y, w, h) of |window| as xdotool getwindowgeometry reads it."""
    text = out(["xdotool", "getwindowgeometry", window], env)
    at = re.search(r"Position: (-?\d+),(-?\d+)", text)
    size = re.search(r"Geometry: (\d+)x(\d+)", text)
    if not at or not size:
        return None
    return (int(at.group(1)), int(at.group(2)), int(size.group(1)), int(size.group(2)))


def shots(env, runtime, places):
    update = os.environ.get("NYX_UPDATE_GOLDENS")
    shot = os.path.join(runtime, "screen.png")
    subprocess.run(["import", "-window", "root", shot], env=env, timeout=30)
    for name in ("frame", "switch", "screen"):
        x, y, w, h = places[name]
        golden = os.path.join(GOLDENS, "toolbar_%s.png" % name)
        made = golden if update else os.path.join(runtime, "toolbar_%s.png" % name)
        subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                        made], timeout=30)
        if update:
            continue
        n, total, message = xs.golden_difference(golden, made, env, fuzz="2%")
        check(0 <= n <= total // 50,
              "the %s toolbar matches its golden (%d of %d pixels differ; %s)" %
              (name, n, total, message))


def buttons(env):
    r = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "toolbars_atspi.py"), APP],
                       env=xs.client_env(env), capture_output=True, text=True, timeout=60)
    check(r.returncode == 0, "pyatspi lists the program's buttons%s" %
          ("" if r.returncode == 0 else " (%s)" % (r.stdout + r.stderr).strip()))
    return [json.loads(l) for l in r.stdout.splitlines() if l.startswith("{")]


def inside(node, place, slack=4):
    x, y, w, h = place
    return (x - slack <= node["x"] and node["x"] + node["w"] <= x + w + slack and
            y - slack <= node["y"] and node["y"] + node["h"] <= y + h + slack)


def main():
    try:
        env = xs.open_session("xvfb-toolbars-", screens=SCREENS)
        xs.start_window_manager(env)
    except RuntimeError as e:
        check(False, str(e))
        return
    runtime = env["XDG_RUNTIME_DIR"]
    # The pointer away from every toolbar, so that only the idle time counts.
    subprocess.run(["xdotool", "mousemove", "20", "1000"], env=env, timeout=10)
    program = Program(env)
    started = time.monotonic()
    journal = program.read_journal()
    check(journal is not None and program.lines.expect("ready", timeout=10) is not None,
          "the program shows its toolbars")
    if journal is None:
        return
    screens = journal["screens"]
    check(screens == [(0, 0, 1280, 1024), (0, 0, 1600, 900)],
          "Qt sees both screens in index order (%s)" % screens)
    if len(screens) < 2:
        return
    sx, top, sw, _ = screens[1]

    found = xs.wait_for(lambda: out(["xdotool", "search", "--onlyvisible", "--name",
                                     "^screentoolbar$"], env).split())
    check(bool(found), "xdotool finds the screen toolbar")
    if not found:
        return
    window = found[0]
    at = geometry(env, window)
    check(at is not None and at[1] == top and at[3] == 90 and
          abs(at[0] - (sx + (sw - at[2]) // 2)) <= 1,
          "the screen toolbar shows centred at the second screen's top (%s)" % (at,))
    slide = journal["slide"]
    check(slide is not None and slide[1] == top - COLLAPSE and slide[3] == top and
          slide[0] == slide[2] and sx <= slide[0] < sx + sw,
          "its slide runs on the second screen, from %d to %d (%s)" %
          (top - COLLAPSE, top, slide))

    state = out(["xprop", "-id", window, "_NET_WM_STATE"], env)
    check("_NET_WM_STATE_ABOVE" in state, "it is kept above other windows (%s)" % state.strip())
    stacking = out(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], env)
    rooms = out(["xdotool", "search", "--onlyvisible", "--name", "^room$"], env).split()
    order = [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", stacking)]
    check(bool(rooms) and int(window) in order and int(rooms[0]) in order and
          order.index(int(window)) > order.index(int(rooms[0])),
          "it is stacked above the room window (%s)" % stacking.strip())

    # The shots while the screen toolbar is still open.
    shots(env, runtime, journal["place"])

    # Left alone, it slides up until only its strip shows, and stays so.
    collapsed = xs.wait_for(lambda: (geometry(env, window) or (0, 0))[1] == top - COLLAPSE,
                            timeout=IDLE_S + 10, step=0.2)
    waited = time.monotonic() - started
    check(collapsed and waited >= IDLE_S,
          "after the idle time it sits %d above the screen's top (%s after %.1f s)" %
          (COLLAPSE, geometry(env, window), waited))
    time.sleep(2.0)
    check((geometry(env, window) or (0, 0))[1] == top - COLLAPSE,
          "it does not reopen by itself (%s)" % (geometry(env, window),))
    later = program.journal()
    check(later is not None and later["place"]["screen"][1] == top - COLLAPSE,
          "the program places it there too (%s)" % (later and later["place"]["screen"],))
    places = dict(journal["place"])
    if later:
        places["screen"] = later["place"]["screen"]

    nodes = buttons(env)
    for toolbar, captions in SHOWN.items():
        for caption in captions:
            hits = [n for n in nodes if n["name"].strip() == caption and n["showing"]]
            check(any(inside(n, places[toolbar]) for n in hits),
                  "pyatspi finds %s on the %s toolbar (%s)" % (caption, toolbar, hits))
    for caption in HIDDEN:
        check(not [n for n in nodes if n["name"].strip() == caption and n["showing"]],
              "%s does not show" % caption)

    program.send("quit")
    xs.check_ends_cleanly(program.proc)


try:
    main()
finally:
    xs.stop_all()
sys.exit(1 if xs.failures else 0)
