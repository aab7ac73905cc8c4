#!/usr/bin/python3
"""Checks the live page on a real X server (Xvfb) against the fake meeting
service over HTTPS:

- shown, the page asks for the room's broadcasts (none); the control
  button asks for the default publish address with the session id, the
  settings panel shows (250 high); "确认" registers the broadcast with the
  room token, the room, the own user id and the room as its name; the
  page is live, 106 high;
- after "拷贝直播地址" is pressed, xclip -o reads the watch link: the site,
  "/ckplayer/rtmpPlayer.html?src=" and the RTMP address percent-encoded;
  "直播预览" hands the same link to the program's URL handler;
- a second program for the same room, shown, finds the running broadcast
  through the service and is live with its id; its control button ends
  it, and the service no longer lists it;
- the service received exactly those requests, in that order, each with
  the query keys and values the page gave;
- a program whose settings file names an ftp:// site opens no watch
  link (its handler of ftp links hears nothing);
- the session id is in no program's log nor error output.

usage: live_xtest_check.py DEMO_PROGRAM FIXTURES_DIR
Every process it starts is ended by its id; every wait is bounded. A
missing tool fails the check.
"""

import glob
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402
from xvfb_session import Lines, check, failures, start  # noqa: E402

DEMO, FIXTURES = sys.argv[1], sys.argv[2]
TOOLS = ("Xvfb", "xclip", "xprop", "dbus-daemon")
ROOM = "8800123"
SESSION = "SID-live-xtest-4f19c2"
PLAYER = "/ckplayer/rtmpPlayer.html?src="


class Requests:
    """The service's request lines, gathered on a thread of their own."""

    def __init__(self, pipe):
        self.queue = queue.Queue()
        threading.Thread(target=self._read, args=(pipe,), daemon=True).start()

    def _read(self, pipe):
        for line in pipe:
            try:
                event = json.loads(line)
            except ValueError:
                continue
            if "request" in event:
                self.queue.put(event["request"])

    def take(self, timeout=5.0):
        """Every request received until |timeout| passes without one."""
        got = []
        while True:
            try:
                got.append(self.queue.get(timeout=timeout))
            except queue.Empty:
                return got


class Demo:
    def __init__(self, env, host, ca, name, settings=None):
        self.home = tempfile.mkdtemp(prefix="live-home-", dir=env["XDG_RUNTIME_DIR"])
        if settings is not None:
            os.makedirs(os.path.join(self.home, "custom"))
            with open(os.path.join(self.home, "custom", "setting.ini"), "w") as f:
                f.write(settings)
        self.errors = os.path.join(env["XDG_RUNTIME_DIR"], name + ".err")
        with open(self.errors, "wb") as log:
            self.proc = start([DEMO, host, ca, ROOM, SESSION],
                              dict(xs.program_env(env), CORVALA_HOME=self.home),
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log)
        self.lines = Lines(self.proc.stdout)

    def send(self, command):
        self.proc.stdin.write((command + "\n").encode())
        self.proc.stdin.flush()

    def answered(self, kind, what):
        line = self.lines.expect("answered " + kind + " ", timeout=20)
        check(line == "answered %s 0" % kind, "%s (%s)" % (what, line))

    def state(self):
        self.send("state")
        line = self.lines.expect("state ", timeout=10)
        return line.split()[1:] if line else []


def secrets_absent(demo, what):
    texts = [demo.errors] + glob.glob(os.path.join(demo.home, "custom", "logs", "**"),
                                      recursive=True)
    logged = [p for p in texts if os.path.isfile(p)]
    check(any(p != demo.errors for p in logged), "%s wrote its log (%s)" % (what, logged))
    for path in logged:
        with open(path, "rb") as f:
            data = f.read()
        check(SESSION.encode() not in data,
              "%s: %s holds no session id" % (what, os.path.basename(path)))


def clipboard(env):
    return xs.out(["xclip", "-o", "-selection", "clipboard"], env)


def main():
    missing = [t for t in TOOLS if shutil.which(t) is None]
    check(not missing, "the outside tools are there (missing: %s)" % missing)
    if missing:
        return
    try:
        env = xs.open_session("xvfb-live-")
    except RuntimeError as e:
        check(False, str(e))
        return
    service = start([sys.executable, os.path.join(FIXTURES, "rest_service.py"), "--tls"],
                    os.environ, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    first = service.stdout.readline().split()
    check(len(first) >= 2, "the service starts (%s)" % first)
    if len(first) < 2:
        return
    host, ca = "127.0.0.1:" + first[0], first[1]
    site = "https://" + host
    requests = Requests(service.stdout)

    demo = Demo(env, host, ca, "demo")
    check(demo.lines.expect("ready", timeout=20) is not None, "the program starts")
    demo.send("show")
    demo.answered("live_by_room", "shown, the page asks for the room's broadcasts")
    check(demo.state()[:2] == ["0", "55"], "no broadcast yet: the state row alone")
    demo.send("control")
    demo.answered("def_pub_url", "the start asks for the default publish address")
    check(demo.state()[:2] == ["0", "250"], "the settings panel shows")
    demo.send("confirm")
    demo.answered("create", "the confirmation registers the broadcast")
    state = demo.state()
    check(len(state) == 4 and state[:2] == ["1", "106"] and state[2] != "-",
          "the page is live with the address bar (%s)" % state)
    live_id, rtmp = (state[2], state[3]) if len(state) == 4 else ("", "")

    link = site + PLAYER + urllib.parse.quote(rtmp, safe="")
    demo.send("copy")
    pasted = xs.wait_for(lambda: clipboard(env) == link, timeout=5)
    check(pasted, "xclip reads the watch link (%r, expected %r)" % (clipboard(env), link))
    demo.send("watch")
    opened = demo.lines.expect("opened ", timeout=10)
    check(opened == "opened " + link, "the URL handler gets the same link (%s)" % opened)
    query = urllib.parse.parse_qs(urllib.parse.urlsplit(link).query)
    check(query.get("src") == [rtmp], "the link's src is the RTMP address (%s)" % query)

    # A second window of the same room learns the broadcast from the
    # service and ends it.
    other = Demo(env, host, ca, "other")
    check(other.lines.expect("ready", timeout=20) is not None, "the second program starts")
    other.send("show")
    other.answered("live_by_room", "the second page asks for the room's broadcasts")
    check(other.state() == ["1", "106", live_id, rtmp],
          "the second page is live with the service's broadcast")
    other.send("control")
    other.answered("destroy", "its control button ends the broadcast")
    check(other.state()[:3] == ["0", "55", "-"], "the second page is no longer live")

    got = requests.take(timeout=2)
    paths = [r["path"] for r in got]
    expected = ["/nyx2api/v1/live/getLiveByRoomId",
                "/nyx2api/v1/liver/get_default_publish_url",
                "/nyx2api/v1/live/createUserLive",
                "/nyx2api/v1/live/getLiveByRoomId",
                "/nyx2api/v1/live/destroyLive"]
    check(paths == expected, "the service gets the requests in order (%s)" % paths)
    queries = [r["query"] for r in got]
    wanted = [[["room_id", ROOM]],
              [["session_id", SESSION], ["room_id", ROOM]],
              [["accessToken", "AT-live-xtest"], ["room_id", ROOM],
               ["creator_id", "alice"], ["liver_name", ROOM]],
              [["room_id", ROOM]],
              [["room_id", ROOM], ["liver_id", live_id]]]
    for i, (q, w) in enumerate(zip(queries, wanted)):
        check(q == w, "request %d carries %s (%s)" % (i, w, q))

    # A site of another scheme from the settings file: nothing is opened.
    ftp = Demo(env, "-", ca, "ftp", "[setting]\ninit_site=ftp://127.0.0.1:1/x\n")
    check(ftp.lines.expect("ready", timeout=20) is not None, "the ftp program starts")
    ftp.send("watch")
    ftp.send("state")
    check(ftp.lines.expect("opened ", timeout=2) is None, "an ftp watch link is not opened")
    check(ftp.lines.expect("state ", timeout=10) is not None, "the ftp program took the click")

    for d, name in ((demo, "the first program"), (other, "the second program"),
                    (ftp, "the ftp program")):
        d.proc.stdin.close()
        xs.check_ends_cleanly(d.proc)
        secrets_absent(d, name)
    service.stdin.close()


try:
    main()
finally:
    xs.stop_all()
sys.exit(1 if failures else 0)
