#!/usr/bin/python3
"""Checks the video views on a real X server (Xvfb) under a window manager
(openbox), over the SDK's own render views, as video_views_xtest shows
them: a gallery of ten participants and a centre layout of three, every
view fed with frames that carry "vN fF" (participant N, frame F) as a QR
code.

- zbarimg reads, from an ImageMagick shot of the root window, each view's
  number inside the rectangle the program's journal gives for it, and no
  number the journal does not place; the frame numbers move on;
- resized by xdotool, the views still show their numbers where the
  journal then puts them;
- the gallery's first page holds nine views and shows the next-page
  button only; pressed through the accessibility bus, the second page
  shows the tenth view and only the previous-page button;
- pyatspi finds each shown view's caption ("成员N") on the screen inside
  that view, and no caption of a view on another page.

usage: video_views_xcheck.py PROGRAM
Every process it starts is ended by its id; every wait is bounded.
"""

import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402
from xvfb_session import check, out  # noqa: E402

PROGRAM = sys.argv[1]
APP = "video_views_xtest"


def decode(path):
    """The QR texts zbarimg reads in the picture |path|."""
    r = subprocess.run(["zbarimg", "--raw", "-q", path], capture_output=True,
                       text=True, timeout=30)
    return [l.strip() for l in r.stdout.splitlines() if l.strip()]


def parse(text):
    """(view, frame) of "vN fF", or None."""
    parts = text.split()
    try:
        if len(parts) == 2 and parts[0].startswith("v") and \
                parts[1].startswith("f"):
            return int(parts[0][1:]), int(parts[1][1:])
    except ValueError:
        pass
    return None


class Program(xs.Program):
    def __init__(self, env):
        super().__init__(PROGRAM, env)

    def journal(self):
        """[(window, number, x, y, w, h)] as the program places its views."""
        self.send("journal")
        views = []
        while True:
            line = self.lines.expect("", timeout=10)
            if line is None or line == "journal end":
                return views
            if line.startswith("view "):
                w, n, x, y, width, height = line.split()[1:]
                views.append((w, int(n), int(x), int(y), int(width),
                              int(height)))


def read_views(env, runtime, views, timeout=20.0):
    """Shoots the screen until every journal view reads back its own
    number inside its rectangle (or the time is up). Returns
    ({number: frame}, [numbers read anywhere on the screen], problems)."""
    shot = os.path.join(runtime, "shot.png")
    crop = os.path.join(runtime, "crop.png")
    end = time.monotonic() + timeout
    while True:
        problems = []
        frames = {}
        subprocess.run(["import", "-window", "root", shot], env=env,
                       timeout=30, check=False)
        for (_, n, x, y, w, h) in views:
            subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                            "+repage", crop], timeout=30, check=False)
            read = [parse(t) for t in decode(crop)]
            read = [r for r in read if r]
            if [r[0] for r in read] != [n]:
                problems.append("view %d at %d,%d %dx%d reads %s" % (n, x, y, w, h, read))
            else:
                frames[n] = read[0][1]
        anywhere = sorted(r[0] for r in (parse(t) for t in decode(shot)) if r)
        if not problems or time.monotonic() > end:
            return frames, anywhere, problems
        time.sleep(0.3)


def accessible(env, *args):
    r = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "video_views_atspi.py")]
                       + list(args), env=xs.client_env(env), capture_output=True,
                       text=True, timeout=60)
    return r.returncode, r.stdout


def captions_inside(env, views, absent):
    """Checks through pyatspi that each view's caption shows inside it and
    that the captions of |absent| do not show."""
    rc, listing = accessible(env, "list", APP)
    check(rc == 0, "pyatspi lists the program's labels%s" %
          ("" if rc == 0 else " (%s)" % listing.strip()))
    if rc != 0:
        return
    nodes = [json.loads(l) for l in listing.splitlines() if l.startswith("{")]
    for (_, n, x, y, w, h) in views:
        name = "成员%d" % n
        hits = [c for c in nodes if c["role"] == "label" and c["name"] == name
                and c["showing"]]
        # The caption lies over the bottom of the view's picture.
        inside = [c for c in hits if x - 4 <= c["x"] and c["x"] + c["w"] <= x + w + 4
                  and y - 4 <= c["y"] and c["y"] + c["h"] <= y + h + 40]
        check(bool(inside), "caption %s shows inside view %d (%s)" % (name, n, hits))
    for n in absent:
        name = "成员%d" % n
        check(not [c for c in nodes if c["name"] == name and c["showing"]],
              "caption %s does not show" % name)
    return nodes


def buttons(nodes):
    return {c["name"]: c["showing"] for c in nodes or [] if c["role"] == "push button"}


def main():
    try:
        env = xs.open_session("xvfb-video-views-")
        xs.start_window_manager(env)
    except RuntimeError as e:
        check(False, str(e))
        return
    runtime = env["XDG_RUNTIME_DIR"]
    program = Program(env)
    check(program.lines.expect("ready", timeout=30) is not None, "the program shows its windows")
    # Let the window manager place and map the windows.
    time.sleep(1.0)

    views = program.journal()
    gallery = sorted(v[1] for v in views if v[0] == "gallery")
    centre = [v[1] for v in views if v[0] == "centre"]
    column = sorted(v[1] for v in views if v[0] == "column")
    check(gallery == list(range(1, 10)), "the gallery's first page holds views 1-9 (%s)" % gallery)
    # The own view (11) keeps the column's first slot; the centre's
    # participant leaves the column to the third.
    check(centre == [12] and column == [11, 13],
          "the centre shows 12, the column 11 and 13 (%s, %s)" % (centre, column))
    frames, anywhere, problems = read_views(env, runtime, views)
    check(not problems, "every view reads back its number where the journal puts it%s" %
          ("" if not problems else ": " + "; ".join(problems)))
    # zbarimg may miss a code or two in the whole screen: only what it
    # does find counts here.
    check(anywhere and not set(anywhere) - set(v[1] for v in views),
          "the screen shows no number the journal does not place (%s)" % anywhere)
    # The frames keep coming.
    time.sleep(1.0)
    later, _, _ = read_views(env, runtime, views, timeout=5)
    moved = [n for n in frames if n in later and later[n] > frames[n]]
    check(len(moved) == len(frames) and frames,
          "the frames move on (%s then %s)" % (frames, later))

    nodes = captions_inside(env, [v for v in views if v[0] == "gallery"], [10])
    shown = buttons(nodes)
    check(shown.get("下一页") is True and shown.get("上一页") is not True,
          "page one shows the next-page button only (%s)" % shown)

    # The views resize under the render threads' feed and still show
    # their own numbers where they now are.
    found = xs.wait_for(lambda: out(["xdotool", "search", "--onlyvisible", "--name",
                                     "^gallery$"], env).split())
    check(bool(found), "xdotool finds the gallery window")
    if found:
        subprocess.run(["xdotool", "windowsize", found[0], "1200", "620"], env=env,
                       timeout=10)
        resized = xs.wait_for(lambda: [v for v in program.journal()
                                       if v[0] == "gallery" and v[4] > 350], timeout=10)
        check(len(resized) == 9, "the gallery's nine views grow with the window (%s)" % resized)
        views = program.journal()
        _, _, problems = read_views(env, runtime, views)
        check(not problems, "after the resize every view reads back where the journal "
              "puts it%s" % ("" if not problems else ": " + "; ".join(problems)))

    rc, said = accessible(env, "press", APP, "下一页")
    check(rc == 0, "pyatspi pressed 下一页 (%s)" % said.strip())
    line = program.lines.expect("arrows", timeout=10)
    check(line == "arrows 1 0", "the second page asks for the previous-page button only (%s)" % line)
    # The page's one view may still be laid out again after the page turns
    # (a loaded machine paints later): the journal is read again until its
    # place reads back, or the time is up.
    end = time.monotonic() + 20
    while True:
        gallery = [v for v in program.journal() if v[0] == "gallery"]
        _, anywhere, problems = read_views(env, runtime, gallery, timeout=2)
        if not problems or time.monotonic() > end:
            break
    check([v[1] for v in gallery] == [10], "the second page holds view 10 (%s)" % gallery)
    check(not problems, "view 10 reads back where the journal puts it%s" %
          ("" if not problems else ": " + "; ".join(problems)))
    check(not set(anywhere) & set(range(1, 10)),
          "no view of the first page is on the screen (%s)" % anywhere)
    nodes = captions_inside(env, gallery, range(1, 10))
    shown = buttons(nodes)
    check(shown.get("上一页") is True and shown.get("下一页") is not True,
          "page two shows the previous-page button only (%s)" % shown)

    program.send("quit")
    xs.check_ends_cleanly(program.proc)


try:
    main()
finally:
    xs.stop_all()
sys.exit(1 if xs.failures else 0)
