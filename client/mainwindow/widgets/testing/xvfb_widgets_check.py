#!/usr/bin/python3
"""Checks the small windows on a real X server (Xvfb), as a user meets them:

- the extension prompt and the tips dialog are frameless and on top (xprop);
- dragging the prompt keeps the grabbed point under the cursor (xdotool);
- the prompt's five choices and the picker's buttons are pressed through
  the accessibility bus by their accessible names (dogtail), and the
  program reports what they sent;
- the chat rows' windows, read back with ImageMagick's import, match the
  offscreen goldens.

usage: xvfb_widgets_check.py DEMO_PROGRAM GOLDEN_DIR OUT_DIR
Every process it starts is ended by its id; every wait is bounded.
"""

import datetime
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402
from xvfb_session import Lines, check, failures, out, start, wait_for  # noqa: E402

DEMO, GOLDENS, OUT = sys.argv[1:4]
def main():
    try:
        env = xs.open_session("xvfb-widgets-")
    except RuntimeError as e:
        check(False, str(e))
        return
    runtime = env["XDG_RUNTIME_DIR"]
    xvfb = xs.server

    demo_env = xs.program_env(env)
    demo_log_path = os.path.join(runtime, "demo.log")
    with open(demo_log_path, "wb") as demo_log:
        demo = start([DEMO], demo_env, stdout=subprocess.PIPE,
                     stderr=demo_log)
    lines = Lines(demo.stdout)
    picker_at = lines.expect("picker at ", timeout=20)
    shown = picker_at is not None and lines.expect("ready") is not None
    demo_said = ""
    if not shown:
        with open(demo_log_path, errors="replace") as demo_log:
            demo_said = ": " + " | ".join(
                l for l in demo_log.read().splitlines()
                if "Date :" not in l and l.strip())[-600:]
    if not shown:
        with open(os.path.join(runtime, "xvfb.log"), errors="replace") as x:
            demo_said += " | Xvfb (%s): %s" % (
                "running" if xvfb.poll() is None else "ended %s" % xvfb.poll(),
                x.read().strip()[-400:].replace("\n", " | "))
    check(shown, "the demo shows its windows" + demo_said)
    if picker_at is None:
        return

    def window(name):
        found = wait_for(lambda: out(["xdotool", "search", "--onlyvisible",
                                      "--name", "^%s$" % name], env).split())
        return found[0] if found else None

    # Frameless and on top.
    for title in ("会议延时", "tips"):
        wid = window(title)
        if not wid:
            check(False, "window %s found" % title)
            continue
        props = out(["xprop", "-id", wid], env)
        motif = re.search(r"_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)", props)
        fields = [int(x, 16) for x in motif.group(1).split(", ")] if motif else []
        check(len(fields) >= 3 and fields[0] & 2 and fields[2] == 0,
              "%s has no decorations (%s)" % (title,
                                              motif.group(1) if motif else "-"))
        check("_NET_WM_STATE_ABOVE" in props, "%s stays on top" % title)

    # Dragging the prompt by a free point of its title area.
    wid = window("会议延时")

    def geometry():
        g = dict(l.split("=") for l in out(
            ["xdotool", "getwindowgeometry", "--shell", wid], env).split())
        return int(g["X"]), int(g["Y"])

    x0, y0 = geometry()
    grab = (10, 30)
    subprocess.run(["xdotool", "mousemove", str(x0 + grab[0]),
                    str(y0 + grab[1]), "mousedown", "1"], env=env, timeout=10)
    for step in range(1, 6):
        subprocess.run(["xdotool", "mousemove", str(x0 + grab[0] + 20 * step),
                        str(y0 + grab[1] + 10 * step)], env=env, timeout=10)
        time.sleep(0.05)
    subprocess.run(["xdotool", "mouseup", "1"], env=env, timeout=10)
    moved = wait_for(lambda: geometry() == (x0 + 100, y0 + 50), timeout=5)
    loc = dict(l.split("=") for l in out(
        ["xdotool", "getmouselocation", "--shell"], env).split())
    x1, y1 = geometry()
    check(bool(moved) and (int(loc["X"]) - x1, int(loc["Y"]) - y1) == grab,
          "the drag moved the prompt from (%d,%d) to (%d,%d) with the grabbed "
          "point under the cursor" % (x0, y0, x1, y1))

    # Pressing by accessible name.
    dogtail_env = xs.client_env(env)
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                          "press_by_name.py")

    def press(window_name, *names):
        r = subprocess.run(["/usr/bin/python3", script] +
                           ["%s/%s" % (window_name, n) for n in names],
                           env=dogtail_env, capture_output=True, text=True,
                           timeout=60)
        check(r.returncode == 0, "dogtail pressed %s in %s by name%s" % (
            " ".join(names), window_name,
            "" if r.returncode == 0 else ": " + (r.stdout + r.stderr)
            .strip().replace("\n", " | ")))

    for choice, minutes in (("15分钟", "15"), ("30分钟", "30"),
                            ("45分钟", "45"), ("1小时", "60"),
                            ("不延时", "0"), (None, "0")):
        press("会议延时", *([choice] if choice else []), "确定")
        line = lines.expect("prompt ")
        check(line == "prompt yes " + minutes,
              "the prompt sent %s for %s (%s)" % (minutes, choice, line))
    press("picker", "小时+", "分钟+", "分钟+", "分钟-", "前一天", "后一天", "确定")
    start_at = datetime.datetime.strptime(picker_at[len("picker at "):],
                                          "%Y-%m-%d %H:%M")
    t = (datetime.datetime.combine(start_at.date(), datetime.time()) +
         datetime.timedelta(hours=(start_at.hour + 1) % 24,
                            minutes=start_at.minute + 1))
    want = "picker SendDateTime " + (
        datetime.datetime.combine(start_at.date(), t.time())
        .strftime("%Y-%m-%d %H:%M:%S"))
    line = lines.expect("picker ")
    check(line == want, "the picker sent %s (%s)" % (want, line))
    check(lines.expect("picker ") == "picker CloseWgt",
          "the picker asked to close last")
    check(demo.poll() is None, "the demo is still running")

    # The chat rows read back from the X server.
    for name in ("bubble_short_own", "bubble_short_other",
                 "bubble_wrapped_own", "bubble_wrapped_other", "name_row"):
        wid = window(name)
        made = os.path.join(OUT, name + "_x11.png")
        subprocess.run(["import", "-window", wid or "none", made], env=env,
                       capture_output=True, timeout=30)
        c = subprocess.run(["compare", "-metric", "AE", "-fuzz", "5%",
                            os.path.join(GOLDENS, name + ".png"), made,
                            "null:"], capture_output=True, text=True,
                           timeout=30)
        size = out(["identify", "-format", "%w %h", made], env).split()
        try:
            differing = int(float(c.stderr.split()[0]))
            pixels = int(size[0]) * int(size[1])
        except (IndexError, ValueError):
            differing, pixels = -1, 0
        check(0 <= differing <= pixels // 100,
              "%s on X matches its golden (%s differing pixels)" %
              (name, c.stderr.strip()))


try:
    main()
finally:
    xs.stop_all()
sys.exit(1 if failures else 0)
