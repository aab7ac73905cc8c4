#!/usr/bin/python3
"""Checks the share selector's pictures on a real X server: one Xvfb screen
of 2560x800 split into two monitors by xrandr --setmonitor, openbox, an
icon-less xlogo and screen_thumbnails_xtest's window with a blue icon.

- before the manager starts, the listing offers xlogo (no icon of its own,
  no theme icon) with the program picture in its corner;
- the listing offers both screens ("0.png", "1.png"), the Qt window's
  "_kkg" picture and xlogo;
- pngcheck passes every picture; identify reads 190x140;
- PIL finds the icon's blue in the bottom right corner of the window's
  picture, and not in its top left.

usage: screen_thumbnails_xcheck.py PROGRAM
Every process it starts is ended by its id; every wait is bounded.
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402
from xvfb_session import check, out  # noqa: E402

PROGRAM = sys.argv[1]


def main():
    env = xs.open_session("thumbs-", screens=("2560x800x24",))
    # The first takes the server's one output, whose own monitor goes.
    for name, geometry, output in (("M0", "1280/340x800/210+0+0", "screen"),
                                   ("M1", "1280/340x800/210+1280+0", "none")):
        subprocess.run(["xrandr", "--setmonitor", name, geometry, output],
                       env=env, timeout=10, check=True)
    monitors = out(["xrandr", "--listmonitors"], env)
    check(monitors.startswith("Monitors: 2") and "M1" in monitors,
          "two monitors: " +
          " ".join(monitors.split()))
    # xlogo first, to read what it names itself before the manager.
    xs.start(["xlogo"], env, stdout=subprocess.DEVNULL,
             stderr=subprocess.DEVNULL)

    def xlogo_id():
        for line in out(["xwininfo", "-root", "-tree"], env).splitlines():
            if '"xlogo"' in line:
                return line.split()[0]
        return ""
    logo = xs.wait_for(xlogo_id)
    check(bool(logo), "xlogo is shown")

    def has_icon():
        return "_NET_WM_ICON(CARDINAL)" in out(
            ["xprop", "-id", logo, "_NET_WM_ICON"], env) if logo else False
    check(not has_icon(), "xlogo names no _NET_WM_ICON of its own")

    def listing():
        home = tempfile.mkdtemp(prefix="thumbs-home-")
        xs.runtimes.append(home)
        run = subprocess.run([PROGRAM], env=dict(xs.program_env(env),
                                                  CORVALA_HOME=home),
                             capture_output=True, text=True, timeout=60)
        lines = run.stdout.splitlines()
        print("\n".join(lines))
        check(run.returncode == 0 and "done" in lines, "the listing ran")
        return home, dict(tuple(l.split(" ", 2)[1:]) for l in lines
                          if l.startswith("item "))

    # Without a manager nothing gives xlogo an icon: the program picture
    # stands in the corner of its picture.
    home, items = listing()
    logos = [f for f, i in items.items() if i == "w:xlogo"]
    check(len(logos) == 1 and logos[0].endswith("_kkg.png"),
          "xlogo without any icon is offered with its _kkg picture")
    if logos:
        icon = os.path.join(home, "custom", "images", "tmp",
                            logos[0].replace("_kkg", "_icon"))
        check(out(["identify", "-format", "%w %h", icon], env).strip() ==
              "32 32", "its corner holds the 32 x 32 program picture")
    xs.start_window_manager(env)
    # openbox gives a window without one the icon of its WM_HINTS (or its
    # own default) as _NET_WM_ICON.
    xs.wait_for(has_icon, timeout=3)
    home, items = listing()
    check(items.get("0.png") == "s0" and items.get("1.png") == "s1",
          "both screens are offered as 0.png and 1.png")
    qt = [f for f, i in items.items() if i == "w:IconWin"]
    check(len(qt) == 1 and qt[0].endswith("_kkg.png"),
          "the Qt window is offered with its _kkg picture")
    check(any(i == "w:xlogo" for i in items.values()),
          "xlogo is offered under the manager too")
    folder = os.path.join(home, "custom", "images", "tmp")
    for name in items:
        path = os.path.join(folder, name)
        r = subprocess.run(["pngcheck", path], capture_output=True,
                           text=True, timeout=10)
        check(r.returncode == 0, "pngcheck " + name)
        size = out(["identify", "-format", "%w %h", path], env).strip()
        check(size == "190 140", "identify reads 190 x 140 of %s (%s)" %
              (name, size))
    if qt:
        from PIL import Image
        image = Image.open(os.path.join(folder, qt[0])).convert("RGB")
        w, h = image.size
        check(image.getpixel((w - 2, h - 2)) == (0, 0, 255),
              "the icon's blue is in the bottom right corner")
        check(image.getpixel((1, 1)) != (0, 0, 255),
              "and not in the top left")


try:
    main()
except Exception as e:  # noqa: BLE001
    check(False, "the check ran: %r" % e)
finally:
    xs.stop_all()
sys.exit(1 if xs.failures else 0)
