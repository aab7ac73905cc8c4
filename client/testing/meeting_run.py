"""Whole-program meeting runs: the services of a meeting on 127.0.0.1, the
headless participants of the engine's C library and staged Corvala
clients, each on a display and buses of its own, driven through the
accessibility bus (corvala_atspi.py), with the readers the runs check
with (zbarimg for the virtual cameras' numbers, Goertzel for their tones).

    import meeting_run as mr
    run = mr.Run(program_folder, library, media_server, fixtures, pdu)
    services = run.services(owner="demo")
    host = run.participant("demo", "Host Pat", pattern=7, tone=440)
    a = run.client("a", pattern=3, tone=1000)
    a.start()
    a.sign_in("alice", "alice1234", "Alice")
    ...
    run.finish()        # stops everything; returns the exit status

Every check goes through xvfb_session.check ("ok ..." / "FAIL ..."); the
run's folder, with every program's log, is kept and named when a check
failed.
"""

import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import xvfb_session as xs  # noqa: E402

ATSPI = os.path.join(HERE, "corvala_atspi.py")
PARTICIPANT = os.path.join(HERE, "..", "room", "window", "testing",
                           "meeting_participant.py")
# The tools every run needs; a run checks its own further ones.
TOOLS = ("Xvfb", "xprop", "xdotool", "import", "convert", "zbarimg",
         "dbus-daemon", "/usr/libexec/at-spi-bus-launcher")
# The texts of the translation file the program ships, which the clients
# of the runs read (no site copy of it stands in their data roots): the
# texts the runs look for.
SHIPPED_TEXTS = os.path.join(HERE, "..", "resources", "custom",
                             "stringVars.json")
with open(SHIPPED_TEXTS, encoding="utf-8") as _f:
    TEXTS = json.load(_f)
SERVERINFO = ('{"ret":0,"room_server":{"uri":"127.0.0.1:%d","protocol":'
              '"tcp"},"is_cluster":false,"ice_servers":[],"rest_uri":"%s"}')


def missing_tools(extra=()):
    """The tools of TOOLS and |extra| not on this machine."""
    return [t for t in TOOLS + tuple(extra) if not shutil.which(t)]


def drain(pipe, sink):
    for line in iter(pipe.readline, ""):
        sink.append(line)


class Stream:
    """A child's report lines, read by a thread as they come; expect()
    takes them in order."""

    def __init__(self, pipe):
        self.lines = []
        self.seen = 0
        threading.Thread(target=drain, args=(pipe, self.lines),
                         daemon=True).start()

    def expect(self, test, timeout=20, alive=lambda: True):
        """The first line after the last one taken for which |test| (a
        prefix, or a function of the line) holds, or None."""
        if isinstance(test, str):
            prefix = test
            test = lambda l: l.startswith(prefix)  # noqa: E731
        end = time.monotonic() + timeout
        while True:
            for i in range(self.seen, len(self.lines)):
                if test(self.lines[i]):
                    self.seen = i + 1
                    return self.lines[i].rstrip("\n")
            if time.monotonic() > end or not alive() and \
                    self.seen >= len(self.lines):
                return None
            time.sleep(0.05)

    def all(self, test):
        return [l.rstrip("\n") for l in self.lines if test(l)]

    def objects(self, text):
        """The JSON lines that hold |text|, decoded."""
        found = []
        for l in list(self.lines):
            if text in l:
                try:
                    found.append(json.loads(l))
                except ValueError:
                    continue
        return found

    def json(self, key):
        """The values of |key| in the JSON lines that hold it at their
        top."""
        return [d[key] for d in self.objects('"%s"' % key)
                if isinstance(d, dict) and key in d]


class Services:
    """The room server (signal_server.py, free rooms through the test media
    server), the meeting service and account platform (rest_service.py,
    over TLS with its own CA, the rooms and accounts of demo_data.json) and
    the IM and conference service (mx_service.py) of one run."""

    def __init__(self, run, owner="demo", tls=True):
        fixtures = self.fixtures = run.fixtures
        self.signal_proc = xs.start(
            ["/usr/bin/python3", os.path.join(fixtures, "signal_server.py"),
             run.pdu], os.environ.copy(), stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, text=True)
        self.room_port = json.loads(self.signal_proc.stdout.readline())["port"]
        self.signal = Stream(self.signal_proc.stdout)
        self.signal_command({"cmd": "room", "on": True, "mode": "free",
                             "media_server": run.media_server,
                             "owner": owner})
        xs.check(self.signal.expect(lambda l: '"media_server"' in l, 20)
                 is not None, "the room server and its media server are up")

        self.rest_proc = xs.start(
            ["/usr/bin/python3", os.path.join(fixtures, "rest_service.py")] +
            (["--tls"] if tls else []), os.environ.copy(),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        first = self.rest_proc.stdout.readline().split()
        self.ca = first[1] if tls else ""
        self.url = ("https://localhost:" if tls else "http://127.0.0.1:") + \
            first[0]
        self.rest = Stream(self.rest_proc.stdout)
        self.rest_command({"reply": {
            "path": "/sdk/config/serverinfo", "status": 200,
            "body": SERVERINFO % (self.room_port, self.url)}})
        self.room_token = "rt-run-" + os.urandom(8).hex()
        self.rest_command({"rooms": {"token": self.room_token}})

        self.mx_proc = xs.start(
            ["/usr/bin/python3", os.path.join(fixtures, "mx_service.py")],
            os.environ.copy(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            text=True)
        self.mx_port, self.mx_ca = self.mx_proc.stdout.readline().split()[:2]
        self.mx = Stream(self.mx_proc.stdout)

    def signal_command(self, obj):
        self.signal_proc.stdin.write(json.dumps(obj) + "\n")
        self.signal_proc.stdin.flush()

    def rest_command(self, obj):
        """Sends a command to rest_service.py and waits for its "ok"."""
        self.rest_proc.stdin.write(json.dumps(obj) + "\n")
        self.rest_proc.stdin.flush()
        self.rest.expect(lambda l: l.strip() == "ok", 10)

    def mx_command(self, obj):
        """Sends a command to mx_service.py and waits for its "ok"."""
        self.mx_proc.stdin.write(json.dumps(obj) + "\n")
        self.mx_proc.stdin.flush()
        self.mx.expect(lambda l: l.strip() == "ok", 10)

    def room_settings(self, room, **fields):
        """Updates the room parameters the meeting service gives |room|."""
        self.rest_command({"rooms": {"settings": {room: fields}}})

    def secrets(self):
        """Texts no client may write: the run's room token and the
        accounts' app tokens and passwords."""
        with open(os.path.join(self.fixtures, "demo_data.json")) as f:
            data = json.load(f)
        found = [self.room_token]
        for a in data["accounts"]:
            found += [a["password"], a["appToken"]]
        return found


class Participant:
    """meeting_participant.py: the engine through its C library, in |room|
    as |user|, its camera drawing |pattern| and its microphone |tone| Hz;
    what it hears goes to a speaker file of its own."""

    def __init__(self, run, url, room, user, name, pattern, tone):
        self.user = user
        self.speaker = os.path.join(run.work, user + ".wav")
        env = dict(os.environ, NYX_VIRTUAL_AV="pattern=%d,tone=%d,speaker=%s"
                   % (pattern, tone, self.speaker))
        env.pop("DISPLAY", None)
        # The engine's HTTP client trusts the services' own CA over TLS.
        if run.running_services is not None and run.running_services.ca:
            env["SSL_CERT_FILE"] = run.running_services.ca
        self.log = open(os.path.join(run.work, user + ".log"), "w")
        self.proc = xs.start(["/usr/bin/python3", PARTICIPANT, run.library,
                              url, room, user, name], env,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=self.log, text=True)
        self.out = Stream(self.proc.stdout)

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def expect(self, prefix, timeout=20):
        return self.out.expect(prefix, timeout,
                               alive=lambda: self.proc.poll() is None)

    def heard(self, prefix):
        return self.out.all(lambda l: l.startswith(prefix))


def seed_settings(home, services, ini=""):
    """Writes the data root |home|'s settings (the sites, the CA of the
    meeting service, several clients allowed, then |ini|'s lines) and the
    server file of the IM service (its port and CA); returns its custom
    folder."""
    custom = os.path.join(home, "custom")
    os.makedirs(custom, exist_ok=True)
    with open(os.path.join(custom, "sdk_server_config.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<ServerAddr>\n'
                '  <Connector>\n'
                '    <server>\n      <host>127.0.0.1</host>\n'
                '      <port>%s</port>\n    </server>\n  </Connector>\n'
                '  <ca>%s</ca>\n</ServerAddr>\n'
                % (services.mx_port, services.mx_ca))
    with open(os.path.join(custom, "setting.ini"), "w") as f:
        f.write("[setting]\nconfApp=%s\ninit_site=%s\nsite_id=1\n"
                "multipleClients=1\n" % (services.url, services.url) +
                ("caFile=%s\n" % services.ca if services.ca else "") + ini)
    return custom


class Client:
    """A staged Corvala on a display and buses of its own, with a data root
    (CORVALA_HOME) seeded for the run's services and virtual devices of its
    own (camera |pattern|, microphone |tone| Hz, speaker file)."""

    def __init__(self, run, name, pattern, tone, screen="1280x1024x24",
                 window_manager=False, ini=""):
        self.run = run
        self.name = name
        self.env = xs.open_session("run-%s-" % name, (screen,))
        if window_manager:
            xs.start_window_manager(self.env)
        s = run.running_services
        self.home = os.path.join(run.work, name, "home")
        seed_settings(self.home, s, ini)
        self.speaker = os.path.join(run.work, name, "speaker.wav")
        self.pattern, self.tone = pattern, tone
        self.penv = dict(xs.program_env(self.env), CORVALA_HOME=self.home,
                         NYX_VIRTUAL_AV="pattern=%d,tone=%d,speaker=%s" % (
                             pattern, tone, self.speaker))
        if s.ca:
            self.penv["SSL_CERT_FILE"] = s.ca
        self.log_path = os.path.join(run.work, name, "program.log")
        self.proc = None
        self.shots = 0

    def start(self, *args, program=None):
        """Starts the client (|program|, else the run's Corvala) with
        launch parameters |args| and waits for its first window."""
        with open(self.log_path, "ab") as log:
            self.proc = xs.start([program or self.run.program] + list(args),
                                 self.penv, stdout=log, stderr=log)
        xs.check(bool(xs.wait_for(self.windows, 30)),
                 "%s shows its window" % self.name)
        return self.proc

    def access(self, verb, *args, timeout=60):
        """Runs corvala_atspi.py VERB ARGS in this client's session:
        (exit code, output, error output)."""
        r = subprocess.run(["/usr/bin/python3", ATSPI, verb] + list(args),
                           env=xs.client_env(self.env), capture_output=True,
                           text=True, timeout=timeout)
        return r.returncode, r.stdout, r.stderr

    def press(self, name, what=None):
        code, _, err = self.access("press", name)
        xs.check(code == 0, what or "%s presses %s: %s"
                 % (self.name, name, err[-300:]))
        return code == 0

    def find(self, pattern, timeout=20, anywhere=False):
        """Whether a label whose whole text matches |pattern| shows (or,
        |anywhere|, exists) within |timeout| s."""
        args = ["find", pattern] + (["any"] if anywhere else [])
        return bool(xs.wait_for(lambda: self.access(*args)[0] == 0, timeout))

    def sign_in(self, user, password, shown_name):
        """From the front page through the login page with |user| and
        |password| to the main window holding |shown_name|."""
        code, out, err = self.access("front")
        xs.check(code == 0, "%s opens the login page: %s"
                 % (self.name, err[-300:]))
        code, out, err = self.access("signin", user, password)
        xs.check(code == 0, "%s signs in as %s: %s"
                 % (self.name, user, err[-300:]))
        ok = self.find(shown_name, 40, anywhere=True)
        xs.check(ok, "%s's main window holds %s" % (self.name, shown_name))
        return ok

    def windows(self):
        if self.proc is None:
            return []
        return xs.out(["xdotool", "search", "--onlyvisible", "--pid",
                       str(self.proc.pid)], self.env).split()

    def room_window(self, room):
        """The X window of the room frame of |room| (its title holds the
        number), the largest of them (a tip carries the title too), or
        None."""
        ids = xs.out(["xdotool", "search", "--onlyvisible", "--pid",
                      str(self.proc.pid), "--name", "会议号.*" + room],
                     self.env).split()
        best, area = None, 400 * 300
        for i in ids:
            w, h = window_size(self.env, i)
            if w * h > area:
                best, area = i, w * h
        return best

    def numbers(self, window):
        """The pattern numbers zbarimg reads in a shot of |window|."""
        self.shots += 1
        return numbers_in_window(self.env, window, os.path.join(
            self.run.work, self.name, "shot%d.png" % self.shots))

    def wait_numbers(self, window_of, number, timeout=60):
        """Shoots the window |window_of()| gives until |number| is read;
        the numbers read last."""
        seen = set()
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            window = window_of()
            if window:
                seen = self.numbers(window)
                if number in seen:
                    break
            time.sleep(0.5)
        return seen

    def logs(self):
        """(name, bytes) of every file the client wrote in its data root,
        and its output."""
        found = []
        for folder, _, files in os.walk(self.home):
            for f in files:
                path = os.path.join(folder, f)
                with open(path, "rb") as data:
                    found.append((os.path.relpath(path, self.home),
                                  data.read()))
        if os.path.exists(self.log_path):
            found.append(("output", open(self.log_path, "rb").read()))
        return found

    def leaks(self, secrets):
        """"SECRET in FILE" for each of |secrets| in what the client
        wrote."""
        return ["%s in %s's %s" % (s, self.name, f) for f, data in self.logs()
                for s in secrets if s and s.encode() in data]

    def quit(self, timeout=20):
        """Ends the client with SIGTERM if it still runs; its exit code."""
        if self.proc is None:
            return None
        if self.proc.poll() is None:
            self.proc.terminate()
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            return self.proc.wait()


class Run:
    """One run's folder, services, participants and clients."""

    def __init__(self, program_folder, library, media_server, fixtures, pdu,
                 prefix="meeting-run-"):
        self.program = os.path.join(program_folder, "Corvala")
        self.library, self.media_server = library, media_server
        self.fixtures, self.pdu = fixtures, pdu
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.running_services = None
        self.clients = []

    def services(self, **kw):
        self.running_services = Services(self, **kw)
        return self.running_services

    def participant(self, user, name, pattern, tone, room, url=None):
        return Participant(self, url or self.running_services.url, room,
                           user, name, pattern, tone)

    def client(self, name, pattern, tone, **kw):
        c = Client(self, name, pattern, tone, **kw)
        self.clients.append(c)
        return c

    def finish(self):
        """Stops every program; keeps the run's folder when a check failed
        (and says where), else removes it. The exit status of the run."""
        for c in self.clients:
            c.quit()
        xs.stop_all()
        if xs.failures:
            for c in self.clients:
                logs = os.path.join(c.home, "custom", "logs")
                if os.path.isdir(logs):
                    shutil.copytree(logs, os.path.join(self.work, c.name,
                                                       "logs"),
                                    dirs_exist_ok=True)
            print("the programs' logs are kept in %s" % self.work,
                  flush=True)
        else:
            shutil.rmtree(self.work, ignore_errors=True)
        return 1 if xs.failures else 0


def participant_rows(client):
    """The rows of the participants list shown, as the bridge reads them."""
    code, out, _ = client.access("rows")
    return [l[len("row "):] for l in out.splitlines()
            if l.startswith("row ")] if code == 0 else []


def window_size(env, window):
    geometry = xs.out(["xdotool", "getwindowgeometry", window], env)
    size = [l.split()[-1] for l in geometry.splitlines() if "Geometry:" in l]
    try:
        w, h = (int(v) for v in size[0].split("x"))
        return w, h
    except (IndexError, ValueError):
        return 0, 0


def numbers_in_window(env, window, png):
    """The pattern numbers zbarimg reads in an import of |window|, tried
    at two scales."""
    if xs.out(["import", "-window", window, png], env, timeout=30) is None:
        return set()
    found = set()
    for scale in ("100%", "200%"):
        scaled = png + "." + scale.rstrip("%") + ".png"
        subprocess.run(["convert", png, "-resize", scale, scaled],
                       capture_output=True, timeout=30)
        text = xs.out(["zbarimg", "-q", "--raw", scaled], env, timeout=30)
        found |= {int(c[:2]) for c in text.split()
                  if len(c) == 8 and c.isdigit()}
    return found


def tone_power(wav, hz):
    """The mean Goertzel power at |hz| of the first channel of |wav|, past
    its first second; 0 for a missing or empty file."""
    try:
        w = wave.open(wav)
    except (OSError, EOFError, wave.Error):
        return 0.0
    rate, channels, n = w.getframerate(), w.getnchannels(), w.getnframes()
    samples = struct.unpack("<%dh" % (n * channels),
                            w.readframes(n))[::channels][rate:]
    k = 2 * math.cos(2 * math.pi * hz / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / max(1, len(samples))


def hears(wav, other, own):
    """Whether |wav| holds the |other| Hz tone well above the |own| one;
    with the powers, for the check's text."""
    want, mine = tone_power(wav, other), tone_power(wav, own)
    return want > 1e6 and want > 100 * mine, want, mine


# --- the client's milestone run (milestone_xcheck.py): what a window
# shows, whole
def symbols_in_window(client, window):
    """Every text zbarimg reads in a shot of |window| of |client| (the
    cameras' 8-digit codes, QR texts), tried at two scales; the set."""
    client.shots += 1
    png = os.path.join(client.run.work, client.name,
                       "shot%d.png" % client.shots)
    if xs.out(["import", "-window", window, png], client.env,
              timeout=30) is None:
        return set()
    found = set()
    for scale in ("100%", "200%"):
        scaled = png + "." + scale.rstrip("%") + ".png"
        subprocess.run(["convert", png, "-resize", scale, scaled],
                       capture_output=True, timeout=30)
        found |= set(xs.out(["zbarimg", "-q", "--raw", scaled], client.env,
                            timeout=30).split())
    return found


def camera_frames(symbols, pattern):
    """The frame counters of camera |pattern| among |symbols| (its code is
    the pattern's two digits, the counter's five and a check digit)."""
    return sorted(int(c[2:7]) for c in symbols
                  if len(c) == 8 and c.isdigit() and int(c[:2]) == pattern)
# --- end of the milestone run's readers
