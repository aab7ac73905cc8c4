"""The staged client signs in with the demo account of the fake account
platform (tests/fixtures/rest_service.py over HTTPS with its own CA) on Xvfb,
driven through the accessibility bus: a wrong password shows the
platform's message as a tip and keeps the login page; the right one opens
the main window with the account's name and a clock. Nothing the client
writes (its log, ikeep.data, data/cache.json) holds the password or a key.

    sign_in_xvfb_check.py PROGRAM_FOLDER REST_SERVICE OUT_FOLDER
"""

import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402

PROGRAM = os.path.join(sys.argv[1], "Corvala")
REST = sys.argv[2]
OUT = sys.argv[3]
GOLDEN = os.path.join(HERE, "..", "testdata", "golden")
PASSWORD = "demo1234"
WRONG = "wrong-pw-77"

ACCESS = r'''
import re, sys, time
from dogtail.config import config
config.checkForA11y = False
# dogtail logs what it types (passwords too) to a file of its own.
config.logDebugToFile = False
config.defaultDelay = 0
config.actionDelay = 0
config.typingDelay = 0.01
config.searchBackoffDuration = 0.1
config.searchCutoffCount = 80
import pyatspi
from dogtail import rawinput, tree
pyatspi.setTimeout(2000, 2000)
app = tree.root.application("Corvala")
what = sys.argv[1]

def showing(n):
    return n.getState().contains(pyatspi.STATE_SHOWING)

def button(name):
    return app.findChild(lambda n: n.name == name and
                         n.roleName == "push button" and showing(n))

if what == "front":
    button("登录").doActionNamed("Press")
    print("pressed")
elif what == "signin":
    user = app.findChild(lambda n: n.roleName == "text" and showing(n))
    user.click()
    rawinput.pressKey("End")
    if not user.queryText().getText(0, -1):
        user.typeText(sys.argv[2])
    pwd = app.findChild(lambda n: n.roleName == "password text" and showing(n))
    pwd.click()
    # What the last attempt left is replaced.
    rawinput.pressKey("End")
    for _ in range(pwd.queryText().characterCount):
        rawinput.pressKey("BackSpace")
    pwd.typeText(sys.argv[3])
    button("登录").doActionNamed("Press")
    print("signed", user.queryText().getText(0, -1))
elif what == "find":
    pattern = re.compile(sys.argv[2])
    anywhere = len(sys.argv) > 3
    node = app.findChild(lambda n: n.roleName == "label" and
                         pattern.fullmatch(n.name or "") is not None and
                         (anywhere or showing(n)))
    print("found", node.name)
elif what == "extents":
    node = app.findChild(lambda n: n.name == sys.argv[2] and showing(n) and
                         n.roleName in ("push button", "toggle button", "check box"))
    top = node
    while top.parent is not None and top.roleName != "frame":
        top = top.parent
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    w = top.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print("extents", e.x - w.x, e.y - w.y, e.width, e.height)
'''


def access(env, *args, timeout=60):
    r = subprocess.run(["/usr/bin/python3", "-c", ACCESS] + list(args),
                       env=xs.client_env(env), capture_output=True, text=True,
                       timeout=timeout)
    return r.returncode, r.stdout, r.stderr


def main():
    rest = xs.start(["/usr/bin/python3", REST, "--tls"], os.environ.copy(),
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    port, ca, _ = rest.stdout.readline().split()
    site = "https://localhost:" + port
    # The engine's start asks the service for its servers.
    rest.stdin.write(json.dumps({"reply": {
        "path": "/sdk/config/serverinfo", "status": 200,
        "body": json.dumps({"ret": 0, "room_server": {
            "uri": "tcp://127.0.0.1:9", "protocol": "tcp"},
            "is_cluster": False, "ice_servers": [], "rest_uri": site})}}) + "\n")
    rest.stdin.flush()
    rest.stdout.readline()

    env = xs.open_session("xvfb-signin-")
    home = tempfile.mkdtemp(prefix="signin-home-")
    xs.runtimes.append(home)
    os.makedirs(os.path.join(home, "custom"), exist_ok=True)
    with open(os.path.join(home, "custom", "setting.ini"), "w") as ini:
        ini.write("[setting]\nconfApp=%s\ninit_site=%s\ncaFile=%s\n" % (site, site, ca))
    penv = dict(xs.program_env(env), CORVALA_HOME=home, SSL_CERT_FILE=ca)
    log_path = os.path.join(env["XDG_RUNTIME_DIR"], "program.log")
    with open(log_path, "wb") as log:
        program = xs.start([PROGRAM], penv, stdout=log, stderr=log)
    found = xs.wait_for(lambda: xs.out(
        ["xdotool", "search", "--onlyvisible", "--pid", str(program.pid)],
        env).split(), timeout=20)
    xs.check(bool(found), "the client shows its window")

    code, out, err = access(env, "front")
    xs.check(code == 0 and "pressed" in out, "登录 opens the login page: %s" % err[-300:])
    code, out, err = access(env, "signin", "demo", WRONG)
    xs.check(code == 0 and "signed demo" in out, "a wrong password is sent: %s" % err[-300:])
    tip = xs.wait_for(lambda: "found" in access(env, "find", "wrong user name or password")[1],
                      timeout=15)
    xs.check(bool(tip), "the platform's message shows as a tip")

    code, out, err = access(env, "signin", "demo", PASSWORD)
    xs.check(code == 0, "the right password is sent: %s" % err[-300:])
    # The name label sits on the main window's meeting page.
    name = xs.wait_for(lambda: "found" in access(env, "find", "Demo User", "any")[1],
                       timeout=30)
    xs.check(bool(name), "the main window holds the account's name")
    code, out, err = access(env, "find", r"\d\d:\d\d")
    xs.check(code == 0 and "found" in out, "the main window shows the clock: %s" % out)
    shots = xs.out(["xdotool", "search", "--onlyvisible", "--pid", str(program.pid)],
                   env).split()
    whole = os.path.join(OUT, "main_window.png")
    if shots:
        subprocess.run(["import", "-window", shots[-1], whole],
                       env=env, capture_output=True, timeout=30)
    # The side bar, and the state tabs from the first to the last shown.
    boxes = {"sidebar": (0, 0, 70, 600)}
    first = access(env, "extents", "未开始")[1].split()
    last = access(env, "extents", "已结束")[1].split()
    if len(first) == 5 and len(last) == 5:
        x, y = int(first[1]), int(first[2])
        boxes["tabs"] = (x, y, int(last[1]) + int(last[3]) - x, int(first[4]))
    xs.check("tabs" in boxes, "the state tabs are found: %s %s" % (first, last))
    for name, (x, y, w, h) in boxes.items():
        made = os.path.join(OUT, name + ".png")
        subprocess.run(["convert", whole, "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                        "+repage", made], capture_output=True, timeout=30)
        golden = os.path.join(GOLDEN, name + ".png")
        if os.environ.get("NYX_UPDATE_GOLDENS") == "1":
            subprocess.run(["cp", made, golden], check=True)
        differ, pixels, message = xs.golden_difference(golden, made, env)
        xs.check(0 <= differ <= pixels // 50,
                 "%s matches its golden (%s of %s differ; %s)" % (name, differ, pixels, message))

    program.terminate()
    try:
        program.wait(15)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()
    secrets = [PASSWORD, WRONG, "sk-demo", "demo-app-token"]
    leaks = []
    for folder, _, files in os.walk(home):
        for f in files:
            data = open(os.path.join(folder, f), "rb").read()
            leaks += ["%s in %s" % (s, f) for s in secrets if s.encode() in data]
            if f.endswith((".log", ".txt")):
                with open(os.path.join(OUT, f), "wb") as kept:
                    kept.write(data)
    data = open(log_path, "rb").read()
    with open(os.path.join(OUT, "program.log"), "wb") as kept:
        kept.write(data)
    leaks += ["%s in the output" % s for s in secrets if s.encode() in data]
    xs.check(not leaks, "no password or key is written: %s" % leaks)


if __name__ == "__main__":
    try:
        main()
    finally:
        xs.stop_all()
    sys.exit(1 if xs.failures else 0)
