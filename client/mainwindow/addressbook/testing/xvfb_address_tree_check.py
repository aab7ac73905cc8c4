#!/usr/bin/python3
"""Checks the pickers' views on a real X server (Xvfb), as a user meets
them: a person row found by its name through the accessibility bus
(dogtail) is clicked, the program reports the pick, and the row reads as
picked in the tree and in the search view over the same records; the two
windows, read back with ImageMagick's import, match their goldens.

usage: xvfb_address_tree_check.py DEMO_PROGRAM GOLDEN_DIR OUT_DIR
With NYX_UPDATE_GOLDENS set the windows' pictures become the goldens.
Every process it starts is ended by its id; every wait is bounded.
"""

import os
import select
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402
from xvfb_session import out, start, wait_for  # noqa: E402

DEMO, GOLDENS, OUT = sys.argv[1:4]
UPDATE = "NYX_UPDATE_GOLDENS" in os.environ
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def read_line(pipe, timeout):
    r, _, _ = select.select([pipe], [], [], timeout)
    return pipe.readline().decode().strip() if r else None


def main():
    try:
        env = xs.open_session("xvfb-addressbook-")
    except RuntimeError as e:
        check(False, str(e))
        return
    demo = start([DEMO], xs.program_env(env), stdout=subprocess.PIPE,
                 stderr=subprocess.DEVNULL)
    check(read_line(demo.stdout, 20) == "ready", "the demo shows its views")

    client = xs.client_env(env)
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                          "pick_by_name.py")

    def dogtail(*args):
        r = subprocess.run(["/usr/bin/python3", script] + list(args),
                           env=client, capture_output=True, text=True,
                           timeout=60)
        return r.stdout.strip() if r.returncode == 0 else \
            "error: " + (r.stdout + r.stderr).strip()[-300:]

    # The views are mapped once the accessibility bus knows them.
    before = wait_for(lambda: dogtail("describe", "address tree", "Bob")
                      == "not picked", timeout=20)
    check(bool(before), "Bob's row reads not picked before the click (%s)" %
          dogtail("describe", "address tree", "Bob"))
    check(dogtail("click", "address tree", "Bob").endswith("clicked"),
          "dogtail clicked Bob's row")
    line = read_line(demo.stdout, 10)
    check(line == "checked bob 1", "the tree model picked Bob (%s)" % line)
    for window in ("address tree", "address search"):
        said = dogtail("describe", window, "Bob")
        check(said == "picked", "Bob reads picked in %s (%s)" % (window, said))
    said = dogtail("describe", "address search", "Cyd")
    check(said == "picked and fixed", "Cyd reads fixed (%s)" % said)

    # Away from the rows, so that no hover is painted.
    subprocess.run(["xdotool", "mousemove", "1200", "1000"], env=env,
                   timeout=10)
    time.sleep(0.3)
    for title, name in (("address tree", "address_tree"),
                        ("address search", "address_search")):
        found = wait_for(lambda: out(["xdotool", "search", "--onlyvisible",
                                      "--name", "^%s$" % title], env).split())
        wid = found[0] if found else "none"
        golden = os.path.join(GOLDENS, name + ".png")
        made = golden if UPDATE else os.path.join(OUT, name + "_x11.png")
        subprocess.run(["import", "-window", wid, made], env=env,
                       capture_output=True, timeout=30)
        if UPDATE:
            continue
        differing, pixels, said = xs.golden_difference(golden, made, env)
        check(0 <= differing <= pixels // 100,
              "%s on X matches its golden (%s differing pixels)" %
              (name, said))
    check(demo.poll() is None, "the demo is still running")


try:
    main()
finally:
    xs.stop_all()
sys.exit(1 if failures else 0)
