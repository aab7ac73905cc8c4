#!/usr/bin/python3
"""The client's screens as a person sees them: one staged Corvala on Xvfb
(no window manager, so no compositing manager) against the services of
meeting_run.py, driven through the accessibility bus.

  screens_xcheck.py PROGRAM_FOLDER LIBRARY MEDIA_SERVER FIXTURES PDU SHOTS
                    [COMPOSITOR]

Visits the login window's front and login pages, the main window, its
settings page, the join, create and reserve pages, the room window of the
demo meeting with a headless participant in it, its participants page and
chat, the leave dialog, and the message box of a meeting number the
meeting service refuses. On each, every showing push button, toggle
button, check box and radio button must carry a name that is not empty and
is no object name of the client's forms or code, and the middle of its
area in a screenshot must not be blank (its pixels vary: a picture or a
text, not a frame alone); the light windows must
hold no pure black where the style gives them a background. A program
takes the compositing manager's selection, as a manager starting later
does: the client's windows turn see-through (its log says so), and opaque
again when it lets go.

With COMPOSITOR (a compositing manager's program, such as xcompmgr) the
manager runs on the display from before the client starts: the client's
windows are see-through from the start (its log says so), and the same
screens pass the same checks as the manager composes them.

The screenshots are kept in SHOTS (NN-screen.png). Prints "ok ..." or
"FAIL ..." per check; on a failure the run's folder is kept and named.
"""

import glob
import json
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CLIENT = os.path.abspath(os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
import meeting_run as mr  # noqa: E402
import xvfb_session as xs  # noqa: E402

ROOM = "8800123"
# The client's text for a meeting number the meeting service refuses.
WRONG_NUMBER_KEY = "nyx3.join.fail.roomid_wrong"
WRONG_NUMBER_TEXT = "会议号错误，请重新输入"
# The room window opens at (400, 200) with 1054 x 717 at least, and no
# window manager maximises it: the screen holds it whole.
SCREEN = "1600x1000x24"
# A window's share of pure black pixels above which its background is
# taken as missing (a few glyphs are black in no style of ours).
BLACK_SHARE = 0.01


def object_names():
    """Every object name the client's forms and code give a widget."""
    names = set()
    for ui in glob.glob(os.path.join(CLIENT, "**", "*.ui"), recursive=True):
        with open(ui, encoding="utf-8") as f:
            names.update(re.findall(r'<widget class="[^"]+" name="([^"]+)"',
                                    f.read()))
    pattern = re.compile(r'(?:setObjectName|addToolButton|addNumButton|'
                         r'hoverButton\(this,)\s*\(?\s*(?:QStringLiteral\()?'
                         r'"([A-Za-z_][A-Za-z0-9_]*)"')
    for cc in glob.glob(os.path.join(CLIENT, "**", "*.cc"), recursive=True):
        if "testing" in cc or cc.endswith("test.cc"):
            continue
        with open(cc, encoding="utf-8") as f:
            names.update(pattern.findall(f.read()))
    return names


class Shot:
    """A screenshot of the client's display, its pixels in memory."""

    def __init__(self, client, path):
        xs.out(["import", "-window", "root", path], client.env, timeout=30)
        raw = subprocess.run(["convert", path, "-depth", "8", "ppm:-"],
                             capture_output=True, timeout=30).stdout
        # P6\n<w> <h>\n255\n<rgb...>
        head = raw.split(b"\n", 3)
        self.width, self.height = (int(v) for v in head[1].split())
        self.rgb = head[3]

    def pixels(self, x, y, w, h):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        for row in range(y0, y1):
            start = (row * self.width + x0) * 3
            line = self.rgb[start:start + (x1 - x0) * 3]
            for i in range(0, len(line), 3):
                yield line[i:i + 3]

    def varies(self, x, y, w, h):
        seen = set()
        for p in self.pixels(x, y, w, h):
            seen.add(p)
            if len(seen) > 1:
                return True
        return False

    def black_share(self, x, y, w, h):
        total = black = 0
        for p in self.pixels(x, y, w, h):
            total += 1
            black += p == b"\0\0\0"
        return black / total if total else 0.0


def inner(c):
    """The middle of a control's area, a fifth of it in from each side."""
    dx, dy = max(2, c["w"] // 5), max(2, c["h"] // 5)
    return (c["x"] + dx, c["y"] + dy, max(1, c["w"] - 2 * dx),
            max(1, c["h"] - 2 * dy))


def controls(client):
    code, out, err = client.access("controls", timeout=90)
    if code != 0:
        xs.check(False, "the controls are read: %s" % err[-300:])
        return []
    return [json.loads(line) for line in out.splitlines()
            if line.startswith("{")]


def windows(client):
    """The client's mapped top-level windows: (title, x, y, w, h)."""
    found = []
    ids = xs.out(["xdotool", "search", "--onlyvisible", "--pid",
                  str(client.proc.pid), "--name", ""], client.env).split()
    for w in ids:
        geometry = xs.out(["xdotool", "getwindowgeometry", "--shell", w],
                          client.env)
        v = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        if int(v.get("WIDTH", 0)) < 100 or int(v.get("HEIGHT", 0)) < 60:
            continue
        title = xs.out(["xdotool", "getwindowname", w], client.env).strip()
        # Untitled: Qt's own helper windows, never painted.
        if not title:
            continue
        found.append((title, int(v["X"]), int(v["Y"]), int(v["WIDTH"]),
                      int(v["HEIGHT"])))
    return found


class Screens:
    def __init__(self, client, shots):
        self.client = client
        self.shots = shots
        self.count = 0
        self.names = object_names()
        os.makedirs(shots, exist_ok=True)
        for old in glob.glob(os.path.join(shots, "*.png")):
            os.remove(old)

    def shot(self, screen):
        self.count += 1
        return Shot(self.client, os.path.join(
            self.shots, "%02d-%s.png" % (self.count, screen)))

    def visit(self, screen, light=True, on_top=None):
        """Checks the screen showing now; |light|: its windows are the
        light ones, whose background the style gives everywhere;
        |on_top|: the title of a window over the others, whose controls
        alone are seen (those it covers still need names)."""
        time.sleep(1.0)
        shot = self.shot(screen)
        found = controls(self.client)
        xs.check(bool(found), "%s: controls show (%d)" % (screen, len(found)))
        unnamed = [c for c in found if not (c["name"] or "").strip()]
        by_object = [c["name"] for c in found if c["name"] in self.names]
        seen = found
        if on_top:
            tops = [w for w in windows(self.client) if w[0] == on_top]
            xs.check(len(tops) == 1, "%s: one window %r shows" % (screen,
                                                                 on_top))
            seen = [c for c in found if c.get("window") == on_top]
            xs.check(bool(seen), "%s: %r holds controls" % (screen, on_top))
        # Inside the control's frame: a frame alone is no picture.
        blank = [c["name"] for c in seen if not shot.varies(*inner(c))]
        xs.check(not unnamed, "%s: every control has a name %s" % (
            screen, [(c["role"], c["x"], c["y"]) for c in unnamed]))
        xs.check(not by_object, "%s: no control is named by its object "
                 "name %s" % (screen, by_object))
        xs.check(not blank, "%s: no control's area is blank %s" % (
            screen, blank))
        if light:
            for title, x, y, w, h in windows(self.client):
                if "会议号" in title:
                    continue
                share = shot.black_share(x, y, w, h)
                xs.check(share <= BLACK_SHARE, "%s: window %r at %d,%d %dx%d "
                         "is not black where its background is (%.3f "
                         "black)" % (screen, title, x, y, w, h, share))
        return shot


def act(client, what, *args, timeout=150):
    code, out, err = client.access(*args, timeout=timeout)
    xs.check(code == 0, "%s: %s" % (what, err[-300:]))
    return code == 0


def room_open(client):
    return any("会议号" in title for title, *_ in windows(client))


def fallback_lines(client):
    """The client log's lines of its compositing watch, in order."""
    lines = []
    for log in sorted(glob.glob(os.path.join(client.home, "custom", "logs",
                                             "*.txt"))):
        with open(log, encoding="utf-8", errors="replace") as f:
            lines += [l for l in f if "compositing manager" in l]
    return lines


def follows_a_manager(client):
    """A manager takes the selection: the client's windows go see-through;
    it lets go: opaque again (the client's log says so each time)."""
    def said(text, count):
        return sum(text in l for l in fallback_lines(client)) >= count
    xs.check(said("no compositing manager: opaque windows", 1),
             "without a compositing manager the windows are opaque")
    holder = xs.start(["/usr/bin/python3", os.path.join(HERE,
                                                        "fake_compositor.py")],
                      xs.program_env(client.env), stdin=subprocess.PIPE,
                      stdout=subprocess.PIPE, text=True)
    xs.check(holder.stdout.readline().strip() == "owner",
             "a program holds the compositing manager's selection")
    xs.check(bool(xs.wait_for(lambda: said(
        "compositing manager runs: see-through windows", 1), 10)),
        "a manager that starts later makes the windows see-through")
    holder.stdin.close()
    holder.wait(timeout=10)
    xs.check(bool(xs.wait_for(lambda: said(
        "no compositing manager: opaque windows", 2), 10)),
        "when it goes the windows are opaque again")


def box_open(client):
    """Whether one of the client's message boxes shows (titled with the
    note's text)."""
    return any(title == mr.TEXTS["nyx3.note"]
               for title, *_ in windows(client))


def refused_join(run, client, screens):
    """The meeting service refuses the meeting's number: the client's own
    message box says so, and is checked as every other screen is."""
    run.running_services.rest_command({"reply": {
        "path": "/nyx2api/v1/room/get_room_params", "status": 200,
        "body": json.dumps({"ret": 10502, "msg": "room id is wrong"})}})
    act(client, "opens the join page", "press", "加入会议")
    act(client, "types the meeting number", "type", "请输入会议号", ROOM)
    act(client, "joins", "press_last", "加入会议")
    xs.check(bool(xs.wait_for(lambda: box_open(client), 30)),
             "a message box says the meeting number is wrong")
    screens.visit("message-box", on_top=mr.TEXTS["nyx3.note"])
    xs.check(client.find(WRONG_NUMBER_TEXT, 10),
             "the box says %s" % WRONG_NUMBER_TEXT)
    act(client, "confirms the message box", "answer",
        mr.TEXTS["nyx3.confirm"])
    xs.check(bool(xs.wait_for(lambda: not box_open(client), 10)),
             "the message box closes")
    xs.check(not room_open(client), "no room window opens")


def composed_by(client, compositor):
    """Starts |compositor| on the client's display, before the client."""
    xs.start([compositor], xs.program_env(client.env),
             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def see_through_from_the_start(client):
    """The client says nothing of a manager it finds at its start, and
    turns see-through when one it missed takes the selection late."""
    def see_through():
        lines = fallback_lines(client)
        return not lines or "compositing manager runs" in lines[-1]
    xs.check(bool(xs.wait_for(see_through, 10)),
             "with a compositing manager running the windows are "
             "see-through")


def main():
    if len(sys.argv) not in (7, 8):
        sys.exit(__doc__)
    compositor = sys.argv[7] if len(sys.argv) == 8 else None
    missing = mr.missing_tools(("import", "convert", "xdotool") +
                               ((compositor,) if compositor else ()))
    xs.check(not missing, "the tools are there (missing: %s)" % missing)
    if missing:
        return 1
    program, library, media_server, fixtures, pdu, shots = sys.argv[1:7]
    run = mr.Run(program, library, media_server, fixtures, pdu,
                 prefix="corvala-screens-")
    try:
        run.services()
        host = run.participant("demo", "Host Pat", 7, 440, ROOM)
        xs.check(host.expect("joined", 40) is not None,
                 "the headless participant is in meeting %s" % ROOM)
        c = run.client("screens", 3, 440, screen=SCREEN,
                       texts={WRONG_NUMBER_KEY: WRONG_NUMBER_TEXT})
        if compositor:
            composed_by(c, compositor)
        c.start()
        s = Screens(c, shots)

        s.visit("login")
        if compositor:
            see_through_from_the_start(c)
        else:
            follows_a_manager(c)
        act(c, "opens the login page", "front")
        s.visit("login-page")
        act(c, "signs in", "signin", "alice", "alice1234")
        xs.check(c.find("Alice", 40, anywhere=True), "the main window opens")
        s.visit("main")

        act(c, "opens the settings", "press", "设置")
        s.visit("settings")
        act(c, "closes the settings", "press_desc", "关闭设置")

        act(c, "opens the join page", "press", "加入会议")
        s.visit("join")
        act(c, "types the meeting number", "type", "请输入会议号", ROOM)
        act(c, "joins", "press_last", "加入会议")
        xs.check(bool(xs.wait_for(lambda: room_open(c), 40)),
                 "the room window of %s opens" % ROOM)
        act(c, "maximises the room window", "press", "最大化会议窗口")
        s.visit("meeting", light=False)
        act(c, "opens the participants page", "press_desc", "Users")
        s.visit("participants", light=False)
        act(c, "opens the chat", "press_desc", "Chats")
        s.visit("chat", light=False)
        act(c, "presses leave", "press_any",
            mr.TEXTS["nyx3.meeting.leave"])
        s.visit("leave-dialog", light=False)
        act(c, "leaves", "answer", "离开会议")
        xs.check(bool(xs.wait_for(lambda: not room_open(c), 30)),
                 "the room window closes")
        # The main window's pages that take its place.
        act(c, "opens the reserve page", "press", "预约会议")
        s.visit("reserve")
        act(c, "goes back to the main window", "press_last", "返回")
        act(c, "opens the create page", "press", "创建会议")
        s.visit("create")
        act(c, "goes back to the main window again", "press_last", "返回")
        refused_join(run, c, s)
        del host
    finally:
        status = run.finish()
    print("screenshots in %s" % shots, flush=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
