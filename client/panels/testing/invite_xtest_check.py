#!/usr/bin/python3
"""Checks the invite page of a meeting with a password on a real X server
(Xvfb), against the fake meeting service and the fake room server:

- the rectangle of "label_qrcode" (from the accessibility bus) is cut from
  a screenshot of the root window (ImageMagick import) and zbarimg reads
  exactly the site, "/j?id=123&pwd=" and the md5sum of the password; with
  a 120-character site (a symbol of version 9 or more) it still decodes;
- after "拷贝URL" is pressed, xclip -o reads the same link;
- a SIP call to a@b.c arrives at the service (its query read by
  urllib.parse) with the call key as user id and call id; the item reads
  inviting; the C host of the C API joins the room through the room server
  with the call key as its user id; once the room server has it as a
  member, the participants page's report of the join turns the item to
  success;
- the history file is exactly "2 a@b.c 1700000000\\r\\n" (od -c, the
  page's clock frozen at 1700000000);
- neither the password nor its digest is in the program's log or its
  error output.

usage: invite_xtest_check.py DEMO_PROGRAM C_HOST FIXTURES_DIR
Every process it starts is ended by its id; every wait is bounded. A
missing tool fails the check.
"""

import glob
import hashlib
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402
from xvfb_session import Lines, check, failures, start  # noqa: E402

DEMO, C_HOST, FIXTURES = sys.argv[1], sys.argv[2], sys.argv[3]
ATSPI = os.path.join(HERE, "panels_atspi.py")
TOOLS = ("Xvfb", "import", "zbarimg", "xclip", "xprop", "dbus-daemon",
         "md5sum", "od")
PASSWORD = "pw-Secret-7713"
ROOM = "123"
CLOCK = "1700000000"
WINDOW = u"邀请他人加入会议"
CONFIG = ('{"ret":0,"room_server":{"uri":"127.0.0.1:%d","protocol":'
          '"tcp"},"is_cluster":false,"ice_servers":[],"rest_uri":"%s"}')


def md5sum(text):
    r = subprocess.run(["md5sum"], input=text.encode(), capture_output=True,
                       timeout=10)
    return r.stdout.split()[0].decode()


class JsonLines:
    """A child's JSON report lines, gathered on a thread of their own."""

    def __init__(self, pipe):
        self.queue = queue.Queue()
        threading.Thread(target=self._read, args=(pipe,), daemon=True).start()

    def _read(self, pipe):
        for line in pipe:
            try:
                self.queue.put(json.loads(line))
            except ValueError:
                pass

    def expect(self, match, timeout=20.0):
        end = time.monotonic() + timeout
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return None
            try:
                event = self.queue.get(timeout=left)
            except queue.Empty:
                return None
            if match(event):
                return event


def start_room_server():
    server = start(["/usr/bin/python3", os.path.join(FIXTURES, "signal_server.py"),
                    os.path.join(FIXTURES, "..", "..", "sdk", "nyxbase", "src", "pdu")],
                   os.environ, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    port = json.loads(server.stdout.readline())["port"]
    server.stdin.write(json.dumps({"cmd": "room", "on": True}) + "\n")
    server.stdin.flush()
    return server, port, JsonLines(server.stdout)


def start_service(room_port=None):
    """The fake meeting service: over HTTPS for the client ((service, host
    and port, CA file, its request lines)), or over HTTP naming the room
    server for the C host ((service, address, None, its lines))."""
    tls = room_port is None
    service = start([sys.executable, os.path.join(FIXTURES, "rest_service.py")] +
                    (["--tls"] if tls else []),
                    os.environ, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    first = service.stdout.readline().split()
    if tls:
        return service, "127.0.0.1:" + first[0], first[1], JsonLines(service.stdout)
    url = "http://127.0.0.1:%s" % first[0]
    service.stdin.write(json.dumps({"reply": {
        "path": "/sdk/config/serverinfo", "status": 200,
        "body": CONFIG % (room_port, url)}}) + "\n")
    service.stdin.flush()
    service.stdout.readline()
    return service, url, None, JsonLines(service.stdout)


class Demo:
    def __init__(self, env, args, name):
        self.home = tempfile.mkdtemp(prefix="invite-home-", dir=env["XDG_RUNTIME_DIR"])
        self.errors = os.path.join(env["XDG_RUNTIME_DIR"], name + ".err")
        with open(self.errors, "wb") as log:
            self.proc = start([DEMO] + args, dict(xs.program_env(env), CORVALA_HOME=self.home),
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log)
        self.lines = Lines(self.proc.stdout)

    def send(self, command):
        self.proc.stdin.write((command + "\n").encode())
        self.proc.stdin.flush()

    def items(self):
        self.send("items")
        found = []
        while True:
            line = self.lines.expect("item", timeout=10)
            if line is None or line == "items end":
                return found
            found.append(line.split(" ", 4)[1:])


def atspi(client, *args):
    r = subprocess.run(["/usr/bin/python3", ATSPI] + list(args),
                       env=dict(client, NYX_ATSPI_APP="invite_xtest"),
                       capture_output=True, text=True, timeout=60)
    check(r.returncode == 0, "%s: %s" % (" ".join(args), (r.stdout + r.stderr).strip()))
    return r.stdout.strip()


def decode_qr(env, client, what):
    """What zbarimg reads in the QR label's rectangle of the screen."""
    extents = atspi(client, "extents", WINDOW, "label_qrcode").split()
    if len(extents) != 4:
        return None
    x, y, w, h = [int(v) for v in extents]
    shot = os.path.join(env["XDG_RUNTIME_DIR"], what + ".png")
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                    "+repage", shot], env=env, timeout=30)
    r = subprocess.run(["zbarimg", "--raw", "-q", shot], capture_output=True,
                       text=True, timeout=30)
    return r.stdout.rstrip("\n")


def secrets_absent(demo, secrets, what):
    texts = [demo.errors] + glob.glob(os.path.join(demo.home, "custom", "logs", "**"),
                                      recursive=True)
    logged = [p for p in texts if os.path.isfile(p)]
    check(any(p != demo.errors for p in logged), "%s wrote its log (%s)" % (what, logged))
    for path in logged:
        with open(path, "rb") as f:
            data = f.read()
        for name, s in secrets:
            check(s.encode() not in data,
                  "%s: %s holds no %s" % (what, os.path.basename(path), name))


def main():
    missing = [t for t in TOOLS if shutil.which(t) is None]
    check(not missing, "the outside tools are there (missing: %s)" % missing)
    if missing:
        return
    try:
        env = xs.open_session("xvfb-invite-")
    except RuntimeError as e:
        check(False, str(e))
        return
    client = xs.client_env(env)
    digest = md5sum(PASSWORD)
    _, room_port, room_events = start_room_server()
    service, host, ca, requests = start_service()
    _, engine_url, _, _ = start_service(room_port)

    site = "https://meet.example.com"
    demo = Demo(env, [site, ROOM, PASSWORD, host, ca, CLOCK], "demo")
    check(demo.lines.expect("ready", timeout=20) is not None, "the page shows")
    link = site + "/j?id=" + ROOM + "&pwd=" + digest
    read = decode_qr(env, client, "qr")
    check(read == link, "zbarimg reads the join link (%r)" % read)

    atspi(client, "press", WINDOW, u"拷贝URL")
    pasted = xs.wait_for(lambda: xs.out(["xclip", "-o", "-selection", "clipboard"], env) == link
                         and link, timeout=5)
    check(pasted == link, "xclip reads the same link (%r)" % xs.out(
        ["xclip", "-o", "-selection", "clipboard"], env))

    # A SIP call, answered "calling" by the service.
    demo.send("types")
    check(demo.lines.expect("types ", timeout=20) not in (None, "types 0"),
          "the service's types fill the list")
    demo.send("call 2 a@b.c")
    called = demo.lines.expect("called ", timeout=10)
    check(called is not None, "the call goes out")
    if called is None:
        return
    key, target = called.split()[1:3]
    check(len(key) == 36 and key.count("-") == 4, "the call key is a UUID (%s)" % key)
    request = requests.expect(lambda e: e.get("request", {}).get("path") ==
                              "/nyx2api/v1/room/invite_device")
    query = dict(request["request"]["query"]) if request else {}
    check(query.get("addr") == target == "sip:a@b.c",
          "the service gets the target (%s)" % query.get("addr"))
    check(query.get("user_id") == key and query.get("call_id") == key,
          "the service gets the call key as user id and call id")
    check(query.get("room_id") == ROOM, "the service gets the room (%s)" % query.get("room_id"))
    time.sleep(0.3)
    items = demo.items()
    check(len(items) == 1 and items[0][:3] == [key, "0", "0"] and u"邀请中..." in items[0][3],
          "the item reads inviting (%s)" % items)

    # The called endpoint: the C API's host joins under the call key.
    host_log = open(os.path.join(env["XDG_RUNTIME_DIR"], "c_host.out"), "wb")
    start([C_HOST, engine_url, ROOM, key, "pong"], os.environ, stdout=host_log,
          stderr=subprocess.STDOUT)
    joined = room_events.expect(lambda e: e.get("ev") == "invite" and
                                e.get("user_id") == key, timeout=60)
    check(joined is not None, "the C host joins the room under the call key")
    if joined is not None:
        demo.send("joined " + joined["user_id"])
    items = demo.items()
    check(len(items) == 1 and items[0][:3] == [key, "1", "0"] and u"邀请成功" in items[0][3],
          "the item reads success (%s)" % items)

    history = os.path.join(demo.home, "inviteHistory.txt")
    od = xs.out(["od", "-c", history], env)
    expected = subprocess.run(["od", "-c"], input=b"2 a@b.c " + CLOCK.encode() + b"\r\n",
                              capture_output=True, timeout=10).stdout.decode()
    check(od == expected, "the history file is the call's line:\n%s" % od)

    demo.proc.stdin.close()
    xs.check_ends_cleanly(demo.proc)
    secrets_absent(demo, [("password", PASSWORD), ("digest", digest)], "the program")

    # A long site: the link's 166 bytes take a symbol of version 13 at
    # level H, scaled down into the label; it still decodes from the screen.
    long_site = "https://" + "m" * (120 - len("https://") - len(".example.com")) + ".example.com"
    assert len(long_site) == 120
    big = Demo(env, [long_site, ROOM, PASSWORD], "demo-long")
    check(big.lines.expect("ready", timeout=20) is not None, "the page shows (long site)")
    read = decode_qr(env, client, "qr-long")
    check(read == long_site + "/j?id=" + ROOM + "&pwd=" + digest,
          "zbarimg reads the long join link (%r)" % read)
    big.proc.stdin.close()
    xs.check_ends_cleanly(big.proc)
    secrets_absent(big, [("password", PASSWORD), ("digest", digest)],
                   "the program (long site)")
    service.stdin.close()


try:
    main()
finally:
    xs.stop_all()
sys.exit(1 if failures else 0)
