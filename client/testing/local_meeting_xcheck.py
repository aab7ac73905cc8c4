#!/usr/bin/python3
"""scripts/run's local meeting under Xvfb: local_meeting.py --no-build on
a display and buses of its own, checked from outside.

  local_meeting_xcheck.py BUILD_FOLDER

Checked: the banner names the demo account, a drawn password (not the
data set's) and the demo meeting; Corvala maps its window, and a second
Corvala on the run's data root is not refused; a second
headless participant in the meeting sees the run's participant; the
account platform the run started signs the demo account in with the
printed password and refuses the data set's one; SIGINT ends the run
with status 0 and every process it started (none left behind); the
password and its MD5 appear in nothing the run wrote, nor anywhere in its
output but the banner's line.

Prints "ok ..." or "FAIL ..." per check (never the password); the run's
folder is kept and named when a check failed.
"""

import datetime
import hashlib
import json
import os
import shutil
import signal
import ssl
import subprocess
import sys
import threading
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import meeting_run as mr  # noqa: E402
import xvfb_session as xs  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "lobby", "testing"))
import remote_view  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
LOCAL_MEETING = os.path.join(HERE, "local_meeting.py")
PARTICIPANT = os.path.join(HERE, "..", "room", "window", "testing",
                           "meeting_participant.py")
LIBRARY = os.path.join(BUILD, "sdk", "nyxengine", "src", "apiimp",
                       "libnyxengine_c.so")
DATA_PASSWORD = "demo1234"
JOIN_HANDS = os.path.join(HERE, "..", "lobby", "testing", "lobby_join_atspi.py")


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def sign_in(url, ca, user, password):
    """The account platform's StatusCode for |user| and |password|, signed
    as the client signs it."""
    if not url:
        return "no service"
    date = datetime.datetime.now(datetime.timezone.utc).strftime(
        "%Y-%m-%dT%H:%M:%SZ")
    request = urllib.request.Request(
        url + "/auth/login", method="POST",
        data=json.dumps({"AutoDetectId": user,
                         "Password": md5(password)}).encode(),
        headers={"Date": date, "Content-Type": "application/json",
                 "Authorization": md5(date + user + password)})
    try:
        context = ssl.create_default_context(cafile=ca or None)
        with urllib.request.urlopen(request, context=context,
                                    timeout=10) as reply:
            return json.loads(reply.read().decode()).get("StatusCode")
    except (OSError, ValueError) as e:
        return "error %s" % type(e).__name__


def descendants(root):
    """{pid: start time} of every living process below |root|."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append((int(entry),
                                                        fields[19]))
    found, todo = {}, [root]
    while todo:
        for pid, start in children.get(todo.pop(), []):
            found[pid] = start
            todo.append(pid)
    return found


def alive(pid, start):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return False
    return fields[19] == start and fields[0] != "Z"


# Every run started, ended at the check's end whatever happened.
RUNS = []


class LocalMeeting:
    """local_meeting.py --no-build in its own session (so that what it
    starts can be told from the check's own programs), its output read in
    memory and its banner parsed."""

    def __init__(self, env, tag):
        speaker = os.path.join(env["XDG_RUNTIME_DIR"], tag + ".wav")
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", LOCAL_MEETING, "--no-build", "--build",
             BUILD, "--keep", "--virtual-av",
             "pattern=3,tone=1000,speaker=%s" % speaker],
            env=xs.program_env(env), stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
            start_new_session=True)
        RUNS.append(self.proc)
        self.lines = []
        self.reader = threading.Thread(
            target=mr.drain, args=(self.proc.stdout, self.lines), daemon=True)
        self.reader.start()
        self.ready = xs.wait_for(
            lambda: any(l.startswith("local meeting ready")
                        for l in self.lines) or self.proc.poll() is not None,
            120, 0.1) and self.proc.poll() is None
        self.banner = {}
        for l in self.lines:
            for key in ("account", "password", "meeting number",
                        "meeting service", "service CA", "Corvala",
                        "run folder"):
                if l.strip().startswith(key + " "):
                    self.banner.setdefault(key, l.strip()[len(key):].split())
        words = self.banner.get("Corvala") or []
        self.corvala = int(words[1].rstrip(",")) if len(words) > 1 and \
            words[0] == "pid" else 0
        self.started = descendants(self.proc.pid) if self.ready else {}

    def value(self, key):
        return (self.banner.get(key) or [""])[-1]

    def output(self):
        """What the run said, its password hidden."""
        password = self.value("password")
        return "".join(l.replace(password, "<password>") if password else l
                       for l in self.lines)

    def check_ends(self, how, stop):
        """Checks that |stop|() ends the run with status 0 and every
        process it started."""
        xs.check(len(self.started) >= 5, "%s: the run started its programs "
                 "(%d)" % (how, len(self.started)))
        stop()
        try:
            code = self.proc.wait(60)
        except subprocess.TimeoutExpired:
            code = None
        self.reader.join(5)
        xs.wait_for(lambda: not any(alive(p, s)
                                    for p, s in self.started.items()), 10)
        left = [p for p, s in self.started.items() if alive(p, s)]
        xs.check(code == 0, "%s ends the run with status 0 (%s)" % (how, code))
        xs.check(any(l.startswith("stopped") for l in self.lines),
                 "%s: the run says it stopped" % how)
        xs.check(not left, "%s: no process of the run is left (%s)"
                 % (how, left))
        for pid in left:
            os.kill(pid, signal.SIGKILL)


def end_runs():
    """Ends the runs still going: SIGINT, then their whole session."""
    for proc in RUNS:
        if proc.poll() is None:
            proc.send_signal(signal.SIGINT)
            try:
                proc.wait(30)
            except subprocess.TimeoutExpired:
                pass
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except OSError:
            pass


def main():
    missing = mr.missing_tools()
    modules = subprocess.run(["/usr/bin/python3", "-c",
                              "import dogtail, pyatspi, numpy"],
                             capture_output=True).returncode == 0
    xs.check(not missing and modules, "the tools are there: %s missing%s"
             % (missing, "" if modules else ", python3-dogtail, "
                "python3-pyatspi or python3-numpy missing"))
    if missing or not modules:
        return 1
    env = xs.open_session("local-meeting-")
    meeting = LocalMeeting(env, "first")
    run, lines = meeting.proc, meeting.lines
    value = meeting.value
    folder, password = value("run folder"), value("password")
    url, ca = value("meeting service"), value("service CA")
    corvala = meeting.corvala
    xs.check(meeting.ready, "the run reports the local meeting ready")
    xs.check(value("account") == "demo", "the banner names the demo account")
    xs.check(len(password) >= 10 and password != DATA_PASSWORD,
             "the banner gives a drawn password (%d characters)"
             % len(password))
    xs.check(value("meeting number") == "8800123",
             "the banner names the demo meeting")
    windows = xs.wait_for(lambda: xs.out(
        ["xdotool", "search", "--onlyvisible", "--pid", str(corvala)],
        env).split() if corvala else [], 30)
    xs.check(bool(windows), "Corvala maps its window on the display")

    # The run's settings allow several clients: a second one on the same
    # data root opens a login window as the first did, not the box that
    # says a client is running.
    home = value("Corvala")
    other = xs.start([os.path.join(BUILD, "client", "Corvala")],
                     dict(xs.program_env(env), CORVALA_HOME=home),
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    def names(pid):
        ids = xs.out(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                      str(pid)], env).split()
        return [xs.out(["xdotool", "getwindowname", i], env).strip()
                for i in ids]
    first_names = names(corvala) if corvala else []
    second_names = xs.wait_for(lambda: names(other.pid), 30)
    xs.check(bool(first_names) and first_names[0] in (second_names or []) and
             other.poll() is None,
             "a second Corvala on the run's data root runs beside the first "
             "(its windows %s, the first's %s)" % (second_names, first_names))
    # Gone before the first is driven through the accessibility bus.
    other.kill()
    other.wait()

    # A second participant in the meeting sees the run's one.
    seen = False
    if url:
        log = open(os.path.join(env["XDG_RUNTIME_DIR"], "observer.log"), "w")
        observer = xs.start(
            ["/usr/bin/python3", PARTICIPANT, LIBRARY, url, "8800123",
             "bob", "Bob"],
            dict(os.environ, SSL_CERT_FILE=ca,
                 NYX_VIRTUAL_AV="pattern=9,tone=0,speaker=%s/observer.wav"
                 % env["XDG_RUNTIME_DIR"]), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=log, text=True)
        out = mr.Stream(observer.stdout)
        joined = out.expect("joined", 40)
        if joined == "joined 0":
            for _ in range(20):
                observer.stdin.write("users\n")
                observer.stdin.flush()
                users = []
                while True:
                    line = out.expect(lambda l: l.startswith("user"), 10)
                    if line is None or line == "users end":
                        break
                    users.append(line)
                if any(u.startswith("user carol ") for u in users):
                    seen = True
                    break
                time.sleep(0.5)
        observer.stdin.write("leave\n")
        observer.stdin.flush()
        try:
            observer.wait(15)
        except subprocess.TimeoutExpired:
            observer.kill()
    xs.check(seen, "a second participant sees the headless one in the "
             "meeting")

    xs.check(sign_in(url, ca, "demo", password) == "000000",
             "the account platform signs the demo account in with the "
             "printed password")
    xs.check(sign_in(url, ca, "demo", DATA_PASSWORD) == "200101",
             "the data set's password is refused")

    # The newcomer's road: Corvala signs in with the printed account and
    # password and joins the printed meeting, where the participant's
    # camera shows.
    def access(script, *args):
        r = subprocess.run(["/usr/bin/python3", script] + list(args),
                           env=xs.client_env(env), capture_output=True,
                           text=True, timeout=60)
        return r.returncode == 0
    signed = access(mr.ATSPI, "front") and \
        access(mr.ATSPI, "signin", "demo", password) and \
        bool(xs.wait_for(lambda: access(mr.ATSPI, "find", "Demo User", "any"),
                         40))
    xs.check(signed, "Corvala signs in with the printed account and password")
    hands = subprocess.Popen(["/usr/bin/python3", JOIN_HANDS],
                             env=xs.client_env(env), stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, text=True)
    said, _ = hands.communicate("open\njoin 8800123\nquit\n", timeout=90)
    said = [l for l in said.split("\n")
            if l.startswith(("opened", "joining", "error"))]
    xs.check(signed and "joining" in said,
             "Corvala joins the printed meeting by its number (%s)"
             % " / ".join(said))
    xs.check(bool(xs.wait_for(lambda: remote_view.shows_remote_video_now(
        env["DISPLAY"]), 30, 0.2)),
        "its room window shows the participant's camera in the main view")

    meeting.check_ends("SIGINT", lambda: run.send_signal(signal.SIGINT))

    # The password once in the output (the banner), in no file of the run.
    said = [l for l in lines if password and password in l]
    xs.check(len(said) == 1 and said[0].split()[0] == "password",
             "the password is printed once, in the banner")
    leaks = []
    if password and os.path.isdir(folder):
        for where, _, files in os.walk(folder):
            for f in files:
                path = os.path.join(where, f)
                try:
                    data = open(path, "rb").read()
                except OSError:
                    continue
                for secret in (password, md5(password)):
                    if secret.encode() in data:
                        leaks.append(os.path.relpath(path, folder))
    xs.check(os.path.isdir(folder) and not leaks,
             "no file of the run holds the password or its MD5 %s" % leaks)

    # The user quitting Corvala ends the run as well (a second run).
    second = LocalMeeting(env, "second")
    xs.check(second.ready, "a second run reports its meeting ready")
    second.check_ends("Corvala's end", lambda: second.corvala and
                      os.kill(second.corvala, signal.SIGTERM))
    second_folder = second.value("run folder")

    xs.stop_all()
    if xs.failures:
        print("the runs' folders are kept in %s and %s"
              % (folder, second_folder), flush=True)
        print("the first run said:\n" + meeting.output(), flush=True)
        print("the second run said:\n" + second.output(), flush=True)
    else:
        for f in (folder, second_folder):
            if f and os.path.isdir(f):
                shutil.rmtree(f, ignore_errors=True)
    return 1 if xs.failures else 0


def checked():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        return main()
    finally:
        end_runs()
        xs.stop_all()


if __name__ == "__main__":
    sys.exit(checked())
