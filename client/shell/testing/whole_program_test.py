#!/usr/bin/python3
"""The whole client under Xvfb, driven through the accessibility bus.

It opens its own display and buses (client/testing/xvfb_session.py). A
first Corvala shows its login window; a second one shows the running-client box, exits 0
once the box is confirmed and writes no log line; with multipleClients set
another one runs beside the first, started with a password and a session
id that no log may hold. Then the first gets SIGSEGV: its dump's addresses
map into Corvala's code and the crash reporter recorded "Corvala".

    whole_program_test.py PROGRAM_FOLDER
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "testing"))
import xvfb_session  # noqa: E402

SECRETS = ["hunter2-secret", "sess-secret-77", "tok-secret-99"]


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def product_name(folder):
    """The login window's name: the product's name in the shipped texts."""
    with open(os.path.join(folder, "custom", "stringVars.json"),
              encoding="utf-8") as f:
        return json.load(f)["nyx3.name"]


def wait_for(what, check, seconds=30.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(0.05)
    fail("timed out waiting for " + what)


# The accessibility client runs in a process of its own, without a bridge
# of its own, so that it never waits on itself.
A11Y = r'''
import sys, time
import pyatspi
pyatspi.setTimeout(2000, 2000)
what = sys.argv[1]
arg = sys.argv[2] if len(sys.argv) > 2 else ""

def apps():
    desktop = pyatspi.Registry.getDesktop(0)
    out = []
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name == "Corvala":
            out.append(a)
    return out

def walk(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    for i in range(node.childCount):
        try:
            c = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(c, depth + 1)

end = time.monotonic() + 20
while time.monotonic() < end:
    found = apps()
    if what == "count":
        if len(found) >= int(arg):
            print(len(found)); sys.exit(0)
    elif what == "window":
        for a in found:
            for n in walk(a):
                # Without a window manager a top-level widget is a filler.
                if n.getRoleName() in ("frame", "filler", "window") and n.name == arg:
                    if any(c.name == "登录" for c in walk(n)):
                        print("window"); sys.exit(0)
    elif what == "confirm":
        for a in found:
            for n in walk(a):
                if n.getRoleName() in ("alert", "dialog"):
                    texts = [c.name for c in walk(n)] + [c.description for c in walk(n)]
                    try:
                        texts.append(n.queryText().getText(0, -1))
                    except Exception:
                        pass
                    for c in walk(n):
                        try:
                            texts.append(c.queryText().getText(0, -1))
                        except Exception:
                            pass
                    if not any(arg in t for t in texts if t):
                        continue
                    for b in walk(n):
                        if b.getRoleName() == "push button" and b.name == "确认":
                            b.queryAction().doAction(0)
                            print("confirmed"); sys.exit(0)
    time.sleep(0.1)
print("not found: " + what + " " + arg)
sys.exit(1)
'''


def main():
    if len(sys.argv) != 2:
        fail("usage: whole_program_test.py PROGRAM_FOLDER")
    program_folder = os.path.abspath(sys.argv[1])
    for tool in ["Xvfb", "xprop", "/usr/libexec/at-spi-bus-launcher"]:
        if not shutil.which(tool):
            fail(tool + " is missing (scripts/install-deps installs it)")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        fail("python3-pyatspi is missing (scripts/install-deps installs it)")

    work = tempfile.mkdtemp(prefix="corvala_whole_")
    procs = []

    def start(args, **kw):
        # A session of its own: what the process starts (the bus launcher's
        # daemon, the crash reporter) ends with its group.
        p = subprocess.Popen(args, start_new_session=True, **kw)
        procs.append(p)
        return p

    try:
        # Stage the program folder as an installation lays it.
        stage = os.path.join(work, "Corvala")
        os.mkdir(stage)
        for name in ["Corvala", "crashkite", "maintenancetool", "nyx_dump_reader"]:
            shutil.copy2(os.path.join(program_folder, name), stage)
        for name in ["custom", "fonts"]:
            shutil.copytree(os.path.join(program_folder, name), os.path.join(stage, name))

        # A display, session bus and accessibility bus of the test's own.
        env = xvfb_session.open_session("corvala_whole_")

        data = os.path.join(work, "data")
        client_env = dict(xvfb_session.program_env(env), CORVALA_HOME=data,
                          QT_ACCESSIBILITY="1")
        a11y_env = xvfb_session.client_env(env)

        def a11y(*args):
            r = subprocess.run(["/usr/bin/python3", "-c", A11Y] + list(args),
                               env=a11y_env, capture_output=True, text=True, timeout=60)
            return r.returncode == 0, r.stdout + r.stderr

        logs = os.path.join(data, "custom", "logs")

        def log_lines():
            total = 0
            if os.path.isdir(logs):
                for name in os.listdir(logs):
                    if name.endswith(".txt"):
                        with open(os.path.join(logs, name), "rb") as f:
                            total += f.read().count(b"\n")
            return total

        def settled_log_lines():
            # The log writes its lines a batch at a time, up to a tenth of a
            # second late: counted once two looks a while apart agree.
            count = log_lines()
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                time.sleep(0.3)
                again = log_lines()
                if again == count:
                    return count
                count = again
            return count

        # A working folder that is not the program's: resources come from
        # the program folder all the same.
        cwd = os.path.join(work, "elsewhere")
        os.mkdir(cwd)
        first = start([os.path.join(stage, "Corvala")], env=client_env, cwd=cwd)
        ok, out = a11y("window", product_name(stage))
        if not ok:
            fail("the login window did not show: " + out)
        print("first client shows its login window", flush=True)

        lines_before = settled_log_lines()
        second = start([os.path.join(stage, "Corvala")], env=client_env, cwd=cwd)
        ok, out = a11y("confirm", "客户端正在运行！")
        if not ok:
            fail("no running-client box: " + out)
        try:
            code = second.wait(timeout=20)
        except subprocess.TimeoutExpired:
            fail("the second client did not end after the box")
        if code != 0:
            fail("the second client ended with %d" % code)
        if first.poll() is not None:
            fail("the first client ended")
        if settled_log_lines() != lines_before:
            fail("the second client wrote to the log")
        print("second client showed the box and ended with 0, no log line", flush=True)

        ini = os.path.join(data, "custom", "setting.ini")
        with open(ini, "a") as f:
            f.write("\n[setting]\nmultipleClients=true\n")
        third = start([os.path.join(stage, "Corvala"), "id=8801",
                       "pwd=" + SECRETS[0], "sessionId=" + SECRETS[1],
                       "token=" + SECRETS[2]], env=client_env, cwd=cwd)
        ok, out = a11y("count", "2")
        if not ok:
            fail("with multipleClients two clients do not run: " + out)
        if third.poll() is not None:
            fail("the third client ended")
        wait_for("the third client's argument lines",
                 lambda: any(b"key: \"pwd\"" in open(os.path.join(logs, n), "rb").read()
                             for n in os.listdir(logs) if n.endswith(".txt")))
        print("with multipleClients both run", flush=True)

        crash = os.path.join(data, "custom", "crash")
        os.kill(first.pid, signal.SIGSEGV)
        first.wait(timeout=20)
        if first.returncode != -signal.SIGSEGV:
            fail("the first client ended with %s, not SIGSEGV" % first.returncode)
        dumps = wait_for("a dump", lambda: [n for n in os.listdir(crash) if n.endswith(".dmp")])
        if len(dumps) != 1 or not re.match(
                r"^\d{4}_\d\d_\d\d_\d\d_\d\d_\d\d_v.*_core\.dmp$", dumps[0]):
            fail("dumps: %r" % dumps)
        reader = subprocess.run([os.path.join(stage, "nyx_dump_reader"),
                                 os.path.join(crash, dumps[0])],
                                capture_output=True, text=True, timeout=20)
        if reader.returncode != 0:
            fail("the reader failed: " + reader.stderr)
        corvala = os.path.join(stage, "Corvala")
        ours = [l for l in reader.stdout.splitlines()
                if l.startswith("frame ") and (" " + corvala + "+0x") in l]
        if not ours:
            fail("no frame maps into Corvala:\n" + reader.stdout[:3000])
        if "signal 11" not in reader.stdout:
            fail("the dump is not of SIGSEGV:\n" + reader.stdout[:500])
        calls = os.path.join(data, "custom", "crashkite.calls")
        wait_for("crashkite's record", lambda: os.path.exists(calls)
                 and open(calls).read().endswith("\n"))
        if open(calls).read() != "Corvala\n":
            fail("crashkite was called with %r" % open(calls).read())
        print("the dump maps %d frames into Corvala; crashkite recorded Corvala"
              % len(ours), flush=True)

        third.terminate()
        third.wait(timeout=20)
        for folder in [logs, crash]:
            for name in os.listdir(folder):
                with open(os.path.join(folder, name), "rb") as f:
                    body = f.read()
                for secret in SECRETS:
                    if secret.encode() in body:
                        fail("%s holds %s" % (name, secret))
        print("no secret of the command line in a log or dump", flush=True)
        print("1 passed, 0 failed")
        return 0
    finally:
        for p in reversed(procs):
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        xvfb_session.stop_all()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
