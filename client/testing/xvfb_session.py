"""An X server of its own (Xvfb) with its own session bus and the
accessibility bus announced on it, for the client's outside checks.

Every process it starts is ended by its id (stop_all), which also removes
the sessions' runtime folders; every wait is bounded.
"""

import os
import random
import select
import shutil
import subprocess
import tempfile
import time

procs = []
# What the checks found wrong, in order.
failures = []
# The sessions' runtime folders, removed by stop_all.
runtimes = []
# The X server of the open session.
server = None


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def start(args, env, **kw):
    p = subprocess.Popen(args, env=env, **kw)
    procs.append(p)
    return p


def stop_all():
    for p in reversed(procs):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(3)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
    del procs[:]
    for folder in runtimes:
        shutil.rmtree(folder, ignore_errors=True)
    del runtimes[:]


def out(args, env, timeout=10):
    r = subprocess.run(args, env=env, capture_output=True, text=True,
                       timeout=timeout)
    return r.stdout


def wait_for(fn, timeout=10.0, step=0.05):
    end = time.monotonic() + timeout
    while True:
        v = fn()
        if v or time.monotonic() > end:
            return v
        time.sleep(step)


def open_session(prefix, screens=("1280x1024x24",)):
    """Returns the environment of a fresh display and buses, or raises.

    Its XDG_RUNTIME_DIR is a folder of the session's own, which also holds
    the server's log, xvfb.log; the server is kept in server. More than one
    of |screens| (Xvfb's WxHxD) are joined by Xinerama, without RandR, so
    that Qt takes Xinerama's heads for its screens; Xvfb puts every head
    at the origin, so screens of different sizes tell them apart."""
    global server
    runtime = tempfile.mkdtemp(prefix=prefix)
    os.chmod(runtime, 0o700)
    runtimes.append(runtime)
    number = ""
    rng = random.Random(os.getpid())
    # A display number away from the low ones parallel runs take first.
    for _ in range(5):
        read_fd, write_fd = os.pipe()
        layout = []
        for i, screen in enumerate(screens):
            layout += ["-screen", str(i), screen]
        if len(screens) > 1:
            layout += ["+xinerama", "-extension", "RANDR"]
        xvfb = start(["Xvfb", ":%d" % rng.randint(200, 899), "-displayfd",
                      str(write_fd)] + layout +
                     ["-nolisten", "tcp", "-noreset"], os.environ.copy(),
                     pass_fds=[write_fd], stdout=subprocess.DEVNULL,
                     stderr=open(os.path.join(runtime, "xvfb.log"), "ab"))
        os.close(write_fd)
        reported = b""
        deadline = time.monotonic() + 10
        while not reported.endswith(b"\n"):
            r, _, _ = select.select([read_fd], [], [],
                                    max(0, deadline - time.monotonic()))
            chunk = os.read(read_fd, 64) if r else b""
            if not chunk:
                break
            reported += chunk
        os.close(read_fd)
        number = reported.decode().strip() if reported.endswith(b"\n") else ""
        if number:
            server = xvfb
            break
        xvfb.kill()
        xvfb.wait()
    if not number:
        raise RuntimeError("Xvfb reports no display")
    env = dict(os.environ, DISPLAY=":" + number, XDG_RUNTIME_DIR=runtime)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    bus = start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    r, _, _ = select.select([bus.stdout], [], [], 10)
    address = bus.stdout.readline().decode().strip() if r else ""
    if not address:
        raise RuntimeError("dbus-daemon gives no address")
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately",
           "--a11y=1"], env, stdout=subprocess.DEVNULL,
          stderr=subprocess.DEVNULL)
    if not wait_for(lambda: "unix:" in out(["xprop", "-root", "AT_SPI_BUS"],
                                           env)):
        raise RuntimeError("the accessibility bus is not announced")
    return env


def start_window_manager(env):
    """Starts openbox on the session's display and waits until it has
    taken the screen (it names itself on the root window) and set up its
    client lists; raises when it does not. Its settings are its own
    defaults: the session's fresh XDG_CONFIG_HOME hides the user's."""
    config = os.path.join(env["XDG_RUNTIME_DIR"], "config")
    os.makedirs(config, exist_ok=True)
    wm_env = dict(env, XDG_CONFIG_HOME=config)
    start(["openbox", "--sm-disable"], wm_env, stdout=subprocess.DEVNULL,
          stderr=open(os.path.join(env["XDG_RUNTIME_DIR"], "openbox.log"),
                      "ab"))
    # It names itself before it sets up its desktops, client lists and
    # theme (some 100 ms on a loaded machine); a window whose map is asked
    # for in between may stay unmapped and unmanaged.
    if not wait_for(lambda: out(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
             "_NET_CLIENT_LIST_STACKING"], env).count("window id") == 2, 20):
        raise RuntimeError("openbox does not take the screen")


class Picture:
    """A picture in a window of its own (show_picture): the process, the
    window's id (hex) when it became viewable or None, how many times its
    map was asked for and the seconds it took."""

    def __init__(self, proc, window, maps, seconds):
        self.proc = proc
        self.window = window
        self.maps = maps
        self.seconds = seconds


def show_picture(env, path, title, at, timeout=60.0, again=5.0):
    """Shows the picture file |path| (any that ImageMagick's convert reads)
    unscaled in a window named |title| at |at| (x, y) on the display of
    |env| (picture_window.py), and waits until the server reports the
    window viewable. A window manager that has named itself may still drop
    a map asked for while it sets up, so the map is asked for again every
    |again| s until |timeout|. The window's process is ended by stop_all;
    its errors go to picture.log in the session's runtime folder."""
    runtime = env["XDG_RUNTIME_DIR"]
    started = time.monotonic()
    fd, pixmap = tempfile.mkstemp(suffix=".ppm", dir=runtime)
    os.close(fd)
    subprocess.run(["convert", path, "-alpha", "off", "-depth", "8",
                    "ppm:" + pixmap], env=env, check=True, timeout=60)
    program = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                           "picture_window.py")
    with open(os.path.join(runtime, "picture.log"), "ab") as log:
        proc = start(["/usr/bin/python3", program, pixmap, title,
                      str(at[0]), str(at[1])], env, stdin=subprocess.PIPE,
                     stdout=subprocess.PIPE, stderr=log)
    created = Lines(proc.stdout).expect("0x", timeout)
    maps = 1
    window = None
    asked = time.monotonic()
    while created and time.monotonic() - started < timeout:
        if "IsViewable" in out(["xwininfo", "-id", created], env):
            window = created
            break
        if proc.poll() is not None:
            break
        if time.monotonic() - asked > again:
            try:
                proc.stdin.write(b"map\n")
                proc.stdin.flush()
            except BrokenPipeError:
                break
            maps += 1
            asked = time.monotonic()
        time.sleep(0.1)
    return Picture(proc, window, maps, time.monotonic() - started)


def check_ends_cleanly(proc, timeout=15):
    """Checks that |proc|, told to quit, ends with 0 within |timeout| s."""
    try:
        code = proc.wait(timeout)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, "the program ends cleanly (%s)" % code)


def program_env(env):
    """A Qt program's environment on that display, bridge on."""
    return dict(env, QT_QPA_PLATFORM="xcb",
                QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_FONT_DPI="96",
                QT_SCALE_FACTOR="1")


def client_env(env):
    """The environment of an accessibility client (dogtail, pyatspi)."""
    return dict(env, NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory")


def golden_difference(golden, made, env, fuzz="5%"):
    """(differing pixels, pixels of |made|) by ImageMagick's compare with a
    |fuzz| of 5 % unless given, with the compare's message; (-1, 0,
    message) when it could not tell."""
    c = subprocess.run(["compare", "-metric", "AE", "-fuzz", fuzz, golden,
                        made, "null:"], capture_output=True, text=True,
                       timeout=30)
    size = out(["identify", "-format", "%w %h", made], env).split()
    try:
        return (int(float(c.stderr.split()[0])), int(size[0]) * int(size[1]),
                c.stderr.strip())
    except (IndexError, ValueError):
        return -1, 0, c.stderr.strip()


class Program:
    """A program under test on the session's display, driven through its
    standard input (send) and read through its report lines (lines); its
    error output goes to program.log in the session's runtime folder."""

    def __init__(self, path, env):
        log_path = os.path.join(env["XDG_RUNTIME_DIR"], "program.log")
        with open(log_path, "wb") as log:
            self.proc = start([path], program_env(env), stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=log)
        self.lines = Lines(self.proc.stdout)

    def send(self, command):
        self.proc.stdin.write((command + "\n").encode())
        self.proc.stdin.flush()


class Lines:
    """The demo's report lines, read without blocking past a deadline."""

    def __init__(self, pipe):
        self.pipe = pipe
        self.buf = b""
        self.lines = []

    def _pump(self, timeout):
        r, _, _ = select.select([self.pipe], [], [], timeout)
        if r:
            chunk = os.read(self.pipe.fileno(), 4096)
            if not chunk:
                return False
            self.buf += chunk
            while b"\n" in self.buf:
                line, self.buf = self.buf.split(b"\n", 1)
                self.lines.append(line.decode())
        return True

    def expect(self, prefix, timeout=10.0):
        end = time.monotonic() + timeout
        while True:
            for i, line in enumerate(self.lines):
                if line.startswith(prefix):
                    del self.lines[: i + 1]
                    return line
            left = end - time.monotonic()
            if left <= 0 or not self._pump(left):
                return None
