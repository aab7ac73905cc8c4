#!/usr/bin/python3
"""The first real meeting: the staged client joins a headless participant's
room as a guest, on Xvfb with its own buses, against the fake meeting
service and account platform (rest_service.py), the IM service
(mx_service.py) and the room server (signal_server.py, a free room through
the test media server), all on 127.0.0.1.

  first_meeting_xcheck.py PROGRAM_FOLDER LIBRARY MEDIA_SERVER FIXTURES PDU

The host is meeting_participant.py over the C library LIBRARY (the demo
meeting's host account, the room's owner; camera pattern 7, tone 440 Hz).
`Corvala id=ROOM name=guest isOpenVideo=true isOpenAudio=true` takes the
client's own join road (guest sign-in to the IM service, the conference,
the room parameters, the room token, the engine) with its own virtual
devices (pattern 3, tone 1000 Hz); the user maximises its meeting window
(openbox). Checked, in order: zbarimg reads the host's number from an
import of the client's room window; the participants list (dogtail) shows
both once, the host mark on the host; a second participant's forged
"meeting_host" is dropped by the room server and changes nothing; the host
names the client host and the mark moves; each speaker file holds the
other's tone; the host leaves, its view and row go; the client's leave
button and its leave dialog end the meeting: the frame goes and the guest's
engine is released (the program stays, on its join page); nothing crashed
and neither the room token nor an app token is in anything the client
wrote.

Prints "ok ..." or "FAIL ..." per check; the programs' logs are kept in
a folder named at the end when a check failed.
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
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402

PROGRAM = os.path.join(sys.argv[1], "Corvala")
LIBRARY, MEDIA_SERVER, FIXTURES, PDU = sys.argv[2:6]
PARTICIPANT = os.path.join(HERE, "meeting_participant.py")
ATSPI = os.path.join(HERE, "first_meeting_atspi.py")

# The demo meeting of demo_data.json (conference id = room id), whose host
# account the headless participant joins as.
ROOM = "8800123"
HOST = ("demo", "Host Pat", 7, 440)
FORGER = ("pforge", "Forger", 9, 0)
GUEST_NAME = "guest"
GUEST = (3, 1000)
ROOM_TOKEN = "rt-108-secret-token"
# The client's texts the check reads; the site's translation file of the
# data root holds them.
TEXTS = {"nyx3.meeting.host": "主持人", "nyx3.meeting.leave": "离开",
         "nyx3.meeting.user": "参会者", "nyx3.meeting.video": "视频",
         "nyx3.meeting.mic": "静音", "nyx3.meeting.you": "你",
         "nyx3.meeting.tip.set_host_notify": "成为主持人",
         "nyx3.note": "提示", "nyx3.confirm": "确认", "nyx3.cancel": "取消"}
# The meeting service's room parameters of the meeting.
ROOM_PARAMS = {
    "force_used": False, "only_host_desktop_share": False,
    "only_host_invite_device": False, "is_lock": False,
    "is_have_password": False, "room_password": "", "is_auto_record": False,
    "have_dicom": False, "is_have_chat": True, "is_have_inviting": True,
    "audio_codec": "opus", "record_kind": "", "resolution": "640x480",
    "videoquality_center": "high", "videoquality_gallery": "medium",
    "videoquality_thumbnail": "low", "video_codec": "h264",
    "max_bandwidth": 2000, "min_bandwidth": 100,
    "singlescreen_maxuser_gallery": 9, "frame_rate": 15, "room_type": 0}
SERVERINFO = ('{"ret":0,"room_server":{"uri":"127.0.0.1:%d","protocol":'
              '"tcp"},"is_cluster":false,"ice_servers":[],"rest_uri":"%s"}')


def drain(pipe, sink):
    for line in iter(pipe.readline, ""):
        sink.append(line)


class Participant:
    """meeting_participant.py, its report lines read as they come."""

    def __init__(self, who, url, work):
        user, name, pattern, tone = who
        self.user = user
        self.speaker = os.path.join(work, user + ".wav")
        env = dict(os.environ, NYX_VIRTUAL_AV="pattern=%d,tone=%d,speaker=%s"
                   % (pattern, tone, self.speaker))
        env.pop("DISPLAY", None)
        self.log = open(os.path.join(work, user + ".log"), "w")
        self.proc = xs.start(["/usr/bin/python3", PARTICIPANT, LIBRARY, url,
                              ROOM, user, name], env, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=self.log,
                             text=True)
        self.lines = []
        self.seen = 0
        threading.Thread(target=drain, args=(self.proc.stdout, self.lines),
                         daemon=True).start()

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def expect(self, prefix, timeout=20):
        """The next line from the last one taken that starts with
        |prefix|, or None."""
        end = time.monotonic() + timeout
        while True:
            for i in range(self.seen, len(self.lines)):
                if self.lines[i].startswith(prefix):
                    self.seen = i + 1
                    return self.lines[i].rstrip("\n")
            if time.monotonic() > end or self.proc.poll() is not None and \
                    self.seen >= len(self.lines):
                return None
            time.sleep(0.05)

    def heard(self, prefix):
        return [l.rstrip("\n") for l in self.lines if l.startswith(prefix)]


def access(env, *args, timeout=60):
    r = subprocess.run(["/usr/bin/python3", ATSPI] + list(args),
                       env=xs.client_env(env), capture_output=True, text=True,
                       timeout=timeout)
    return r.returncode, r.stdout, r.stderr


def labels(env):
    """The rows of the participants list shown, as the bridge reads them."""
    code, out, _ = access(env, "rows")
    return [l[len("row "):] for l in out.splitlines()
            if l.startswith("row ")] if code == 0 else []


def room_window(env, pid):
    """The X window of the client's room frame (its title holds the room
    number), or None."""
    ids = xs.out(["xdotool", "search", "--onlyvisible", "--pid", str(pid),
                  "--name", "会议号.*" + ROOM], env).split()
    # The largest, and no pop-up: the frame's small ones (a tip, 172x30)
    # carry its title too.
    best, area = None, 400 * 300
    for i in ids:
        geometry = xs.out(["xdotool", "getwindowgeometry", i], env)
        size = [l.split()[-1] for l in geometry.splitlines()
                if "Geometry:" in l]
        try:
            w, h = (int(v) for v in size[0].split("x"))
        except (IndexError, ValueError):
            continue
        if w * h > area:
            best, area = i, w * h
    return best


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


def start_services(work):
    server_lines = []
    signal = xs.start(["/usr/bin/python3",
                       os.path.join(FIXTURES, "signal_server.py"), PDU],
                      os.environ.copy(), stdin=subprocess.PIPE,
                      stdout=subprocess.PIPE, text=True)
    port = json.loads(signal.stdout.readline())["port"]
    threading.Thread(target=drain, args=(signal.stdout, server_lines),
                     daemon=True).start()
    signal.stdin.write(json.dumps({"cmd": "room", "on": True, "mode": "free",
                                   "media_server": MEDIA_SERVER,
                                   "owner": HOST[0]}) + "\n")
    signal.stdin.flush()
    xs.check(bool(xs.wait_for(lambda: any('"media_server"' in l
                                          for l in server_lines), 20)),
             "the room server and its media server are up")
    rest = xs.start(["/usr/bin/python3",
                     os.path.join(FIXTURES, "rest_service.py")],
                    os.environ.copy(), stdin=subprocess.PIPE,
                    stdout=subprocess.PIPE, text=True)
    url = "http://127.0.0.1:" + rest.stdout.readline().split()[0]
    params = dict(ROOM_PARAMS, room_id=ROOM)
    replies = [("/sdk/config/serverinfo", SERVERINFO % (port, url)),
               ("/nyx2api/v1/room/get_room_params", json.dumps(
                   {"ret": 0, "msg": "ok", "data": params})),
               ("/nyx2api/v1/auth/get_room_token", json.dumps(
                   {"ret": 0, "msg": "ok", "room_token": ROOM_TOKEN,
                    "name": GUEST_NAME, "room_id": ROOM, "site_id": "1",
                    "user_id": "guest", "room_servers": []}))]
    for path, body in replies:
        rest.stdin.write(json.dumps({"reply": {"path": path, "status": 200,
                                               "body": body}}) + "\n")
        rest.stdin.flush()
        rest.stdout.readline()
    rest_lines = []
    threading.Thread(target=drain, args=(rest.stdout, rest_lines),
                     daemon=True).start()
    # The IM service the client signs in to (the join road asks it about
    # the conference).
    im_lines = []
    im = xs.start(["/usr/bin/python3", os.path.join(FIXTURES, "mx_service.py")],
                  os.environ.copy(), stdin=subprocess.PIPE,
                  stdout=subprocess.PIPE, text=True)
    im_port, im_ca = im.stdout.readline().split()[:2]
    threading.Thread(target=drain, args=(im.stdout, im_lines),
                     daemon=True).start()
    return url, server_lines, rest_lines, (im_port, im_ca)


def client_home(work, url, im):
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, "custom"))
    with open(os.path.join(home, "custom", "sdk_server_config.xml"), "w") as f:
        f.write('<?xml version="1.0"?>\n<ServerAddr>\n  <Connector>\n'
                '    <server>\n      <host>127.0.0.1</host>\n'
                '      <port>%s</port>\n    </server>\n  </Connector>\n'
                '  <ca>%s</ca>\n</ServerAddr>\n' % im)
    with open(os.path.join(home, "custom", "setting.ini"), "w") as ini:
        ini.write("[setting]\nconfApp=%s\ninit_site=%s\nsite_id=1\n"
                  "isMultipleClients=1\n" % (url, url))
    with open(os.path.join(home, "custom", "stringVars.json"), "w") as f:
        json.dump(TEXTS, f, ensure_ascii=False)
    return home


def host_row(rows, name):
    return [r for r in rows if r.startswith(name)]


def once_each(rows, *names):
    """Whether the list shows exactly one row of each of |names|."""
    return all(len(host_row(rows, n)) == 1 for n in names)


def marked(rows, name):
    mark = "(%s)" % TEXTS["nyx3.meeting.host"]
    return any(r.startswith(name) and mark in r for r in rows)


def meeting(work):
    url, server_lines, rest_lines, im = start_services(work)
    host = Participant(HOST, url, work)
    xs.check(host.expect("joined", 40) == "joined 0",
             "the headless participant opens the room")
    host.send("appdata meeting_host " + HOST[0])

    env = xs.open_session("first-meeting-", ("1920x900x24",))
    # The user maximises the meeting: the centre view then has about its
    # pictures' shape, where a small frame's view crops their sides.
    xs.start_window_manager(env)
    home = client_home(work, url, im)
    speaker = os.path.join(work, "client.wav")
    penv = dict(xs.program_env(env), CORVALA_HOME=home,
                NYX_VIRTUAL_AV="pattern=%d,tone=%d,speaker=%s" % (
                    GUEST[0], GUEST[1], speaker))
    log_path = os.path.join(work, "program.log")
    with open(log_path, "wb") as log:
        program = xs.start([PROGRAM, "id=" + ROOM, "name=" + GUEST_NAME,
                            "isOpenVideo=true", "isOpenAudio=true"],
                           penv, stdout=log, stderr=log)
    joined = host.expect("user-join", 60)
    xs.check(joined is not None, "the client joins the room (%s)" % joined)
    if joined is None:
        return program, home, log_path
    guest_id = joined.split()[1]
    guest_account = guest_id.split("@")[0]
    # Said again for the newcomer: the room keeps no application data.
    host.send("appdata meeting_host " + HOST[0])

    window = xs.wait_for(lambda: room_window(env, program.pid), 30)
    xs.check(window is not None, "the client shows its room window")
    code, out, err = access(env, "press", "main_max")
    xs.check(code == 0, "the frame's maximise button is pressed: %s"
             % err[-300:])
    seen = set()
    deadline = time.monotonic() + 60
    shot = 0
    while window and HOST[2] not in seen and time.monotonic() < deadline:
        window = room_window(env, program.pid) or window
        seen = numbers_in_window(env, window,
                                 os.path.join(work, "room%d.png" % shot))
        shot += 1
        time.sleep(0.5)
    xs.check(HOST[2] in seen, "zbarimg reads the participant's number %d "
             "in the room window (%s)" % (HOST[2], sorted(seen)))

    code, out, err = access(env, "press", TEXTS["nyx3.meeting.user"])
    xs.check(code == 0, "the participants button opens the list: %s"
             % err[-300:])
    rows = xs.wait_for(lambda: (lambda r: r if once_each(r, HOST[1],
                                                         GUEST_NAME) and
                                marked(r, HOST[1]) else None)(labels(env)),
                       20) or labels(env)
    xs.check(once_each(rows, HOST[1], GUEST_NAME) and len(rows) == 2,
             "the participants list shows both (%s)" % rows)
    xs.check(marked(rows, HOST[1]) and not marked(rows, GUEST_NAME),
             "the host mark is on the participant")

    forger = Participant(FORGER, url, work)
    xs.check(forger.expect("joined", 40) == "joined 0",
             "a second participant joins")
    forger.send("appdata meeting_host " + FORGER[0])
    # Its next write passes: what went before it reached whom it could.
    forger.send("appdata topic after-forgery")
    xs.check(host.expect("appdata topic", 20) is not None,
             "the second participant's plain data reaches the host")
    dropped = [json.loads(l) for l in server_lines
               if '"role_key_dropped"' in l]
    xs.check(any(d["user_id"] == FORGER[0] and d["key"] == "meeting_host"
                 for d in dropped),
             "the room server drops the forged meeting_host (%s)" % dropped)
    xs.check(not [l for l in host.heard("appdata meeting_host")
                  if FORGER[0] in l],
             "the host never hears the forged meeting_host")
    rows = xs.wait_for(lambda: (lambda r: r if once_each(r, FORGER[1])
                                else None)(labels(env)), 20) or labels(env)
    xs.check(once_each(rows, HOST[1], GUEST_NAME, FORGER[1]) and
             marked(rows, HOST[1]) and not marked(rows, FORGER[1]) and
             not marked(rows, GUEST_NAME),
             "the mark stays on the host after the forgery (%s)" % rows)

    host.send("appdata meeting_host " + guest_account)
    rows = xs.wait_for(lambda: (lambda r: r if marked(r, GUEST_NAME)
                                else None)(labels(env)), 20) or labels(env)
    xs.check(marked(rows, GUEST_NAME) and not marked(rows, HOST[1]) and
             not marked(rows, FORGER[1]),
             "the host names the client host and the mark moves (%s)" % rows)

    # Each hears the other: a few seconds of sound in both speaker files.
    time.sleep(4)
    for name, wav, other, own in (("client", speaker, HOST[3], GUEST[1]),
                                  ("participant", host.speaker, GUEST[1],
                                   HOST[3])):
        want, mine = tone_power(wav, other), tone_power(wav, own)
        xs.check(want > 1e6 and want > 100 * mine,
                 "the %s's speaker plays the other's %d Hz (power %.3g, own "
                 "%d Hz %.3g)" % (name, other, want, own, mine))

    forger.send("leave")
    forger.expect("left", 30)
    host.send("leave")
    xs.check(host.expect("left", 30) is not None, "the participant leaves")
    gone = None
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        gone = numbers_in_window(env, window,
                                 os.path.join(work, "gone%d.png" % shot))
        shot += 1
        if HOST[2] not in gone:
            break
        time.sleep(0.5)
    xs.check(gone is not None and HOST[2] not in gone,
             "the participant's view goes (%s)" % sorted(gone or []))
    rows = xs.wait_for(lambda: (lambda r: r if not host_row(r, HOST[1])
                                else None)(labels(env)), 20)
    xs.check(rows is not None and once_each(rows, GUEST_NAME),
             "the participant's row goes (%s)" % rows)

    # The frame's own window: what stays mapped after it is not it.
    frame = room_window(env, program.pid) or window
    code, out, err = access(env, "press", TEXTS["nyx3.meeting.leave"])
    xs.check(code == 0, "room_exit is pressed: %s" % err[-300:])
    # The host is asked whether it leaves or ends the meeting: it leaves.
    code, out, err = access(env, "answer", "离开会议")
    xs.check(code == 0, "the leave dialog's leave is pressed: %s"
             % err[-300:])
    xs.check(bool(xs.wait_for(lambda: frame not in xs.out(
        ["xdotool", "search", "--onlyvisible", "--pid", str(program.pid)],
        env).split(), 30)), "the meeting window goes")
    log = os.path.join(home, "custom", "logs")
    xs.check(bool(xs.wait_for(lambda: any(
        b"uinitEngin e" in open(os.path.join(log, f), "rb").read()
        for f in os.listdir(log) if f.endswith(".txt")), 30)),
             "the guest's engine is released")
    xs.check(program.poll() is None, "the program lives on after the "
             "meeting (%s)" % program.poll())
    return program, home, log_path


def leaks(home, log_path, work):
    secrets = [ROOM_TOKEN, "participant-token", "demo-app-token"]
    found = []
    for folder, _, files in os.walk(home):
        for f in files:
            data = open(os.path.join(folder, f), "rb").read()
            found += ["%s in %s" % (s, f) for s in secrets if s.encode() in data]
            if f.endswith((".log", ".txt")):
                shutil.copy(os.path.join(folder, f), os.path.join(work, f))
    data = open(log_path, "rb").read()
    found += ["%s in the output" % s for s in secrets if s.encode() in data]
    return found


def main():
    for tool in ("Xvfb", "xprop", "xdotool", "import", "convert", "zbarimg",
                 "dbus-daemon", "/usr/libexec/at-spi-bus-launcher"):
        if not shutil.which(tool):
            print("FAIL the tool %s is missing" % tool)
            return 1
    work = tempfile.mkdtemp(prefix="first-meeting-")
    try:
        program, home, log_path = meeting(work)
        if program.poll() is None:
            program.terminate()
            program.wait(15)
        # Ended by the terminate above, not by a fault of its own.
        xs.check(program.returncode in (0, -15),
                 "the program ends without a crash (%s)" % program.returncode)
        found = leaks(home, log_path, work)
        xs.check(not found, "no token is in what the client wrote: %s"
                 % found)
    finally:
        xs.stop_all()
        if xs.failures:
            print("the programs' logs are kept in %s" % work, flush=True)
        else:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if xs.failures else 0


if __name__ == "__main__":
    sys.exit(main())
