#!/usr/bin/python3
"""Checks the room panels on a real X server (Xvfb), as a user meets them:

- the layout chooser's "1V3模式" and "确定", pressed by name
  through the accessibility bus, report layout 1;
- on the conference panel the host presses "编辑议题", adds
  two topics, clicks into each field and types it (one with a double
  blank, typed with xdotool), presses "编辑议题" again: the
  update's topics text is the one jq -c writes of the expected document;
- xdotool hovers the network label stand-in: the network dialog shows,
  and hides about 500 ms after the pointer leaves;
- screenshots (ImageMagick import) of the host's row and of the raised
  hand's row match their goldens (NYX_UPDATE_GOLDENS=1 rewrites them).

usage: panels_xtest_check.py DEMO_PROGRAM GOLDEN_FOLDER
Every process it starts is ended by its id; every wait is bounded. A
missing tool fails the check.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402
from xvfb_session import Lines, check, failures, out, start  # noqa: E402

DEMO, GOLDENS = sys.argv[1], sys.argv[2]
ATSPI = os.path.join(HERE, "panels_atspi.py")
TOOLS = ("Xvfb", "xdotool", "import", "compare", "identify", "jq", "xprop",
         "dbus-daemon")


def main():
    missing = [t for t in TOOLS if shutil.which(t) is None]
    check(not missing, "the outside tools are there (missing: %s)" % missing)
    if missing:
        return
    try:
        env = xs.open_session("xvfb-panels-")
    except RuntimeError as e:
        check(False, str(e))
        return
    runtime = env["XDG_RUNTIME_DIR"]
    home = tempfile.mkdtemp(prefix="panels-home-", dir=runtime)
    with open(os.path.join(runtime, "demo.log"), "wb") as log:
        demo = start([DEMO], dict(xs.program_env(env), CORVALA_HOME=home),
                     stdout=subprocess.PIPE, stderr=log)
    lines = Lines(demo.stdout)
    places = {}
    for what in ("row_host", "row_hand", "net_label"):
        line = lines.expect(what + " ", timeout=20)
        check(line is not None, "the demo reports where %s is" % what)
        if line is None:
            return
        places[what] = [int(v) for v in line.split()[1:]]
    check(lines.expect("ready", timeout=10) is not None, "the demo shows its windows")

    client = xs.client_env(env)

    def atspi(*args):
        r = subprocess.run(["/usr/bin/python3", ATSPI] + list(args), env=client,
                           capture_output=True, text=True, timeout=60)
        check(r.returncode == 0, "%s: %s" % (" ".join(args),
                                             (r.stdout + r.stderr).strip()))
        return r.stdout.strip()

    def xdo(*args):
        subprocess.run(["xdotool"] + list(args), env=env, timeout=10)

    # Screenshots first, before any hover changes a row.
    xdo("mousemove", "1200", "1000")
    time.sleep(0.3)
    update = os.environ.get("NYX_UPDATE_GOLDENS")
    for what in ("row_host", "row_hand"):
        x, y, w, h = places[what]
        made = os.path.join(runtime, what + ".png")
        golden = os.path.join(GOLDENS, what + ".png")
        subprocess.run(["import", "-window", "root", "-crop",
                        "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                        golden if update else made], env=env, timeout=30)
        if update:
            continue
        n, total, message = xs.golden_difference(golden, made, env)
        check(0 <= n <= total // 50,
              "%s matches its golden (%d of %d pixels differ; %s)" % (what, n, total, message))

    # The chooser.
    atspi("press", "LayoutMode", "1V3模式")
    time.sleep(0.2)
    atspi("press", "LayoutMode", u"确定")
    line = lines.expect("layout ")
    check(line == "layout 1", "the chooser reports 1V3 (%s)" % line)

    # The topics.
    atspi("press", "conference", "编辑议题")
    check(lines.expect("editing", timeout=5) is not None, "the panel is in edit mode")
    topics = ["budget review", "plan  B"]
    fields = [u"议题一", u"议题二", u"议题三"]
    for slot, topic in enumerate(topics, start=1):
        atspi("press", "conference", u"添加议题")
        time.sleep(0.2)
        extents = atspi("extents", "conference", fields[slot - 1]).split()
        if len(extents) != 4:
            return
        x, y, w, h = [int(v) for v in extents]
        xdo("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
        time.sleep(0.1)
        xdo("type", "--delay", "20", topic)
        typed = atspi("text", "conference", fields[slot - 1])
        check(typed == topic, "the field holds what was typed (%r)" % typed)
    atspi("press", "conference", "编辑议题")
    line = lines.expect("update ")
    expected = json.dumps({"topics": [{"haveDone": "0", "topic": t} for t in topics]},
                          indent=2, ensure_ascii=False)
    jq = subprocess.run(["jq", "-c", "."], input=expected, capture_output=True,
                        text=True, timeout=10)
    check(line is not None and line[len("update "):] == jq.stdout.strip(),
          "the update's topics text is jq's (%s against %s)" % (line, jq.stdout.strip()))

    # The network dialog on hover.
    x, y, w, h = places["net_label"]
    xdo("mousemove", str(x + w // 2), str(y + h // 2))
    check(lines.expect("net shown", timeout=5) is not None, "hovering shows the dialog")
    time.sleep(0.2)
    xdo("mousemove", str(x + w // 2), str(y - 60))
    line = lines.expect("net hidden", timeout=5)
    ms = int(line.split()[-1]) if line else -1
    check(450 <= ms <= 2000, "the dialog hides about 500 ms after leaving (%d ms)" % ms)
    check(demo.poll() is None, "the demo is still running")


try:
    main()
finally:
    xs.stop_all()
sys.exit(1 if failures else 0)
