#!/usr/bin/python3
"""Checks the lobby's small windows on a real X server (Xvfb):

- the join page's seven pages, read back with ImageMagick's import, match
  their goldens (NYX_UPDATE_GOLDENS=1 writes them instead);
- the password field shows the password-text role and gives no text;
- a left drag moves the message box, a right drag leaves it (xdotool);
- dogtail finds the box by its title, reads the whole message from the
  text's accessible name and presses "确认", and exec answers 1.

usage: lobby_xvfb_check.py DEMO_PROGRAM GOLDEN_DIR OUT_DIR
"""

import os
import select
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402

DEMO, GOLDENS, OUT = sys.argv[1:4]
UPDATE = bool(os.environ.get("NYX_UPDATE_GOLDENS"))
failures = []
MESSAGE = "服务器返回的一段很长的说明文字，" * 6 + "到此为止"


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


class Lines:
    def __init__(self, pipe):
        self.pipe, self.buf = pipe, b""

    def expect(self, prefix, timeout=10.0):
        end = time.monotonic() + timeout
        while True:
            while b"\n" in self.buf:
                line, self.buf = self.buf.split(b"\n", 1)
                if line.decode().startswith(prefix):
                    return line.decode()
            left = end - time.monotonic()
            if left <= 0:
                return None
            r, _, _ = select.select([self.pipe], [], [], left)
            if not r:
                return None
            chunk = os.read(self.pipe.fileno(), 4096)
            if not chunk:
                return None
            self.buf += chunk


ACCESS = r'''
import sys
from dogtail.config import config
config.checkForA11y = False
# dogtail logs what it types (passwords too) to a file of its own.
config.logDebugToFile = False
config.defaultDelay = 0
config.actionDelay = 0
config.searchBackoffDuration = 0.1
config.searchCutoffCount = 50
import pyatspi
from dogtail import tree
pyatspi.setTimeout(2000, 2000)
app = tree.root.application("lobby_xvfb_demo")
what = sys.argv[1]
if what == "password":
    field = app.findChild(lambda n: n.roleName == "password text")
    t = field.queryText()
    print("role", field.roleName)
    print("text", repr(t.getText(0, -1)))
    print("name", repr(field.name))
else:
    box = app.findChild(lambda n: n.name == "lobby-box" and
                        n.roleName in ("dialog", "alert"), recursive=False)
    label = box.findChild(lambda n: n.roleName == "label" and
                          n.name.endswith("到此为止"))
    print("message", label.name)
    ok = box.findChild(lambda n: n.name == "确认" and
                       n.roleName == "push button")
    ok.actions[[a for a in ok.actions if a.lower() == "press"][0]].do()
    print("pressed")
'''


def access(what, env):
    r = subprocess.run(["/usr/bin/python3", "-c", ACCESS, what],
                       env=xs.client_env(env), capture_output=True, text=True,
                       timeout=60)
    return r.returncode, r.stdout, r.stderr


def main():
    env = xs.open_session("xvfb-lobby-")
    demo = xs.start([DEMO], xs.program_env(env), stdin=subprocess.PIPE,
                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    lines = Lines(demo.stdout)
    check(lines.expect("ready", timeout=20) is not None, "the demo shows")

    def window(name):
        found = xs.wait_for(lambda: xs.out(
            ["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name],
            env).split())
        return found[0] if found else None

    # The join page's pages against their goldens.
    wid = window("joinpage")
    for index in range(7):
        demo.stdin.write(b"page %d\n" % index)
        demo.stdin.flush()
        check(lines.expect("page %d" % index) is not None,
              "page %d shown" % index)
        name = "joinpage_%d.png" % index
        made = os.path.join(GOLDENS if UPDATE else OUT, name)
        subprocess.run(["import", "-window", wid or "none", made], env=env,
                       capture_output=True, timeout=30)
        if UPDATE:
            continue
        c = subprocess.run(["compare", "-metric", "AE", "-fuzz", "5%",
                            os.path.join(GOLDENS, name), made, "null:"],
                           capture_output=True, text=True, timeout=30)
        try:
            differing = int(float(c.stderr.split()[0]))
        except (IndexError, ValueError):
            differing = -1
        check(0 <= differing <= 782 * 600 // 100,
              "page %d matches its golden (%s)" % (index, c.stderr.strip()))

    # The password field: its role, and no text to read.
    rc, said, err = access("password", env)
    check(rc == 0 and "role password text" in said and "sekret42" not in said,
          "the password field is a password text without text: %s %s" %
          (said.strip().replace("\n", " | "), err.strip()[-300:]))

    # Drags of the message box.
    box = window("lobby-box")

    def geometry():
        g = dict(l.split("=") for l in xs.out(
            ["xdotool", "getwindowgeometry", "--shell", box], env).split())
        return int(g["X"]), int(g["Y"])

    def drag(button, dx, dy):
        x0, y0 = geometry()
        subprocess.run(["xdotool", "mousemove", str(x0 + 10), str(y0 + 90),
                        "mousedown", str(button)], env=env, timeout=10)
        for step in range(1, 6):
            subprocess.run(["xdotool", "mousemove",
                            str(x0 + 10 + dx * step // 5),
                            str(y0 + 90 + dy * step // 5)], env=env,
                           timeout=10)
            time.sleep(0.05)
        subprocess.run(["xdotool", "mouseup", str(button)], env=env,
                       timeout=10)
        return x0, y0

    x0, y0 = drag(1, 100, 50)
    moved = xs.wait_for(lambda: geometry() == (x0 + 100, y0 + 50), timeout=5)
    check(bool(moved), "a left drag moved the box from (%d,%d) to %s" %
          (x0, y0, geometry()))
    x1, y1 = drag(3, 120, 80)
    time.sleep(0.3)
    check(geometry() == (x1, y1), "a right drag left the box at (%d,%d): %s" %
          (x1, y1, geometry()))

    # The box by its title: the message and the confirm button.
    rc, said, err = access("box", env)
    check(rc == 0 and ("message " + MESSAGE) in said and "pressed" in said,
          "dogtail read the whole message and pressed 确认: %s %s" %
          (said.strip()[:200], err.strip()[-300:]))
    check(lines.expect("box result ") == "box result 1", "exec answered 1")


try:
    main()
except Exception as e:  # a broken session is a failure, not a skip
    check(False, "the session: %s" % e)
finally:
    xs.stop_all()
sys.exit(1 if failures else 0)
