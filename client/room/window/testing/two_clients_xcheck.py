#!/usr/bin/python3
"""Two signed-in clients in one meeting, the host's controls between them:
two staged Corvala processes, each on a display, buses, data root and
virtual devices of its own, against the run's services on 127.0.0.1
(client/testing/meeting_run.py), driven through the accessibility bus.

  two_clients_xcheck.py PROGRAM_FOLDER LIBRARY MEDIA_SERVER FIXTURES PDU

A (alice, camera pattern 3) starts a meeting from its main window with
"others join with their camera off"; B (bob, pattern 5) joins it by number
and comes in with its camera closed. A's settings file stores its capture
size, 320x240 at 15 frames a second (the default is 640x480 at 20); B's
engine logs at level info. Checked, in order:
- the participants lists: both joined once, the host mark on A, nobody in
  the list of members still to come;
- sharing: A shares its desktop, where a window of its own shows a QR
  picture (xvfb_session's show_picture); zbarimg reads it in a shot of
  B's room window; A's frame hides and its screen toolbar (with its stop)
  is on the bus; the stop brings the frame back;
- mute all: A's button reaches the conference service as action 2 naming
  B, and B's microphone button goes unchecked; the same request sent in
  B's name is refused (403) and A's microphone stays on;
- the camera: A asks through the menu of B's row (B's view) to open B's
  camera (action 13 naming B); B is asked and says yes on the bus; a shot
  of A's room window shows B's number;
- A's stored capture size on B's side: A opens its camera, and B's engine
  takes A's published camera as 320 * 240 at 15 (H.264, as the meeting's
  parameters give the codec);
- the kick: A kicks B through the same menu; B shows the kick text, and
  once it is answered B's room frame goes and its main window shows; A's
  list no longer holds B;
- nothing crashed, and neither client wrote a password, its MD5, a token,
  a key or a session id.

Prints "ok ..." or "FAIL ..." per check; the programs' logs are kept in
a folder named at the end when a check failed.
"""

import hashlib
import json
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "testing"))
import meeting_run as mr  # noqa: E402
import xvfb_session as xs  # noqa: E402

VERBS = os.path.join(HERE, "two_clients_atspi.py")
A_USER = ("alice", "alice1234", "Alice", 3, 1000)
B_USER = ("bob", "bob1234", "Bob", 5, 700)
# A's stored capture format.
A_SIZE = (320, 240, 15)
A_INI = "videoWidth=%d\nvideoHeight=%d\nvideoFrameRate=%d\n" % A_SIZE
# B's engine logs the cameras others publish only at level info.
B_INI = "loglevel=info\n"
# B's engine's line of a remote camera's published stream.
PUBLISHED = re.compile(r"UpdateRemoteCameraPublishQuality: userId = "
                       r"([^,@]+)@\d+,.*Stream:\[\[ (\d+) \* (\d+), "
                       r"(\d+)\](\w+)\]")
# The room toolbar's buttons the run presses, by their shipped captions.
CAMERA = mr.TEXTS["nyx3.meeting.video"]
MIC = mr.TEXTS["nyx3.meeting.mic"]
USERS = mr.TEXTS["nyx3.meeting.user"]
KICK_TEXT = "您被主持人踢出会议！"
CAMERA_QUESTION = "主持人请求开启您的摄像头"


def tail(text, lines=3):
    """The last |lines| lines of a verb's output, on one line."""
    return " | ".join(l for l in text.strip().splitlines()[-lines:])


def verb(client, *args, timeout=60):
    """Runs two_clients_atspi.py in |client|'s session: (code, output)."""
    env = dict(xs.client_env(client.env), CORVALA_PID=str(client.proc.pid))
    r = subprocess.run(["/usr/bin/python3", VERBS] + list(args), env=env,
                       capture_output=True, text=True, timeout=timeout)
    return r.returncode, r.stdout + r.stderr[-300:]


def shows(client, name, timeout=20):
    return bool(xs.wait_for(lambda: verb(client, "shows", name)[0] == 0,
                            timeout))


def checked(client, name):
    code, out, _ = client.access("checked", name)
    return out.split()[-1] if code == 0 and out.split() else None


def rows(client, heading):
    code, out = verb(client, "rows", heading)
    return [l[len("row "):] for l in out.splitlines()
            if l.startswith("row ")] if code == 0 else None


def requests(services, op):
    """The requests |op| the conference service recorded."""
    services.mx_command({"requests": True, "op": op})
    found = services.mx.json("requests")
    return found[-1] if found else []


def member_records(*ids):
    """A member array as the library sends it: 268-byte records (account,
    id type 2, device code 20)."""
    data = b""
    for m in ids:
        field = m.encode()
        data += field + b"\0" * (260 - len(field)) + \
            (2).to_bytes(4, "little") + (20).to_bytes(4, "little")
    return {"hex": data.hex()}


def visible(client):
    """"ID NAME WxH" of |client|'s visible windows, for the failures' texts."""
    found = []
    for w in client.windows():
        size = mr.window_size(client.env, w)
        found.append("%s %s %dx%d" % (w, xs.out(["xdotool", "getwindowname", w],
                                                 client.env).strip(), *size))
    return found


def menu(client, row, entry):
    """Triggers |entry| of the menu of the participants' |row|; a shot of
    the screen is kept when it fails."""
    code, out = verb(client, "rowmenu", row, entry)
    if code != 0:
        xs.out(["import", "-window", "root", os.path.join(
            client.run.work, client.name, "menu-%s.png" % entry)], client.env,
            timeout=30)
    return code, out


def frame_of(client, room):
    """The X window of |client|'s room frame of |room|: the largest visible
    one whose own name holds the number (xdotool's name search also
    matches the main window once a meeting runs), or None."""
    best, area = None, 400 * 300
    for w in client.windows():
        name = xs.out(["xdotool", "getwindowname", w], client.env)
        if "会议号" in name and room in name:
            width, height = mr.window_size(client.env, w)
            if width * height > area:
                best, area = w, width * height
    return best


def room_number(client):
    """The meeting number in the title of |client|'s room frame."""
    for w in client.windows():
        name = xs.out(["xdotool", "getwindowname", w], client.env)
        m = re.search(r"会议号[:：](\d+)", name)
        if m:
            return m.group(1)
    return None


def qr_codes(client, window, tag):
    """The QR texts zbarimg reads in a shot of |window|, at two scales."""
    png = os.path.join(client.run.work, client.name, tag + ".png")
    if xs.out(["import", "-window", window, png], client.env,
              timeout=30) is None:
        return set()
    found = set()
    for scale in ("100", "200"):
        scaled = "%s.%s.png" % (png, scale)
        subprocess.run(["convert", png, "-resize", scale + "%", scaled],
                       capture_output=True, timeout=30)
        found |= set(xs.out(["zbarimg", "-q", "--raw", scaled], client.env,
                            timeout=30).split())
    return found


def start_meeting(a, b):
    """A starts the meeting, B joins it by number; the number or None."""
    a.press("创建会议")
    code, out = verb(a, "toggle", "其他人入会议时关闭视频", "1")
    xs.check(code == 0, "A's meeting lets others join with their camera "
             "off: %s" % tail(out))
    a.press("开始会议")
    room = xs.wait_for(lambda: room_number(a), 40)
    xs.check(room is not None, "A shows its room frame (%s)" % room)
    if room is None:
        return None
    b.press("加入会议")
    code, out, err = b.access("fill", "0", room)
    xs.check(code == 0, "B types the number: %s" % tail(err))
    # The join page's button, after the main window's of the same name.
    code, out = verb(b, "press_last", "加入会议")
    xs.check(code == 0, "B presses the join page's 加入会议: %s" % tail(out))
    xs.check(xs.wait_for(lambda: frame_of(b, room), 40) is not None,
             "B shows the room frame of %s" % room)
    xs.check(xs.wait_for(lambda: checked(b, CAMERA) == "0", 10) is not None,
             "B comes in with its camera closed (%s)" % checked(b, CAMERA))
    return room


def published(client, user):
    """(width, height, rate, codec) of each stream of |user|'s camera that
    |client|'s engine logged, in the order logged."""
    found = []
    folder = os.path.join(client.home, "custom", "logs")
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        if name.startswith("nyx_demo_") and name.endswith(".log"):
            with open(os.path.join(folder, name), errors="replace") as f:
                for m in PUBLISHED.finditer(f.read()):
                    if m.group(1) == user:
                        found.append((int(m.group(2)), int(m.group(3)),
                                      int(m.group(4)), m.group(5)))
    return found


def stored_size(a, b, room):
    """A's stored capture size in effect on B's side once A's camera is
    on. (B's window shows A's picture filling its main view, cut at the
    sides, where its number is not read.)"""
    # The participants' window stands over the middle of the toolbar, which
    # hides while the pointer is off the frame.
    for w in a.windows():
        if xs.out(["xdotool", "getwindowname", w], a.env).strip() == "参会人":
            xs.out(["xdotool", "windowmove", w, "0", "0"], a.env)
    frame = frame_of(a, room)
    if frame:
        xs.out(["xdotool", "mousemove", "--window", frame, "500", "400",
                "mousemove_relative", "5", "5"], a.env)
    xs.check(shows(a, CAMERA, 10), "A shows its camera button")
    code, out = verb(a, "click_at", CAMERA)
    xs.check(code == 0, "A clicks its camera button: %s" % tail(out))
    streams = xs.wait_for(lambda: published(b, A_USER[0]), 10) or []
    xs.check(streams[:1] == [A_SIZE + ("h264",)],
             "B's engine takes A's camera as published at A's stored size "
             "%d * %d, %d (%s)" % (A_SIZE + (streams,)))


def lists(a):
    a.press(USERS)
    joined = xs.wait_for(lambda: (lambda r: r if r and len(r) == 2 else None)(
        rows(a, "已进入")), 20) or rows(a, "已进入")
    xs.check(joined is not None and sorted(joined) == ["Alice (主持人)", "Bob"],
             "A lists both joined, the host mark on A (%s)" % joined)
    xs.check(bool(xs.wait_for(lambda: rows(a, "待进入") == [], 10)),
             "A lists nobody still to come (%s)" % rows(a, "待进入"))


def sharing(a, b, room):
    text = "run112-share-" + os.urandom(4).hex()
    png = os.path.join(a.run.work, "qr.png")
    subprocess.run(["qrencode", "-s", "24", "-m", "2", "-o", png, text],
                   check=True, timeout=30)
    picture = xs.show_picture(a.env, png, "qr-picture", (0, 0))
    xs.check(picture.window is not None, "A shows the QR picture in a window "
             "of its own (after %.1f s)" % picture.seconds)
    frame = frame_of(a, room)
    a.press("共享屏幕")
    a.press("共享桌面")
    code, out = verb(a, "toggle", "桌面", "1")
    xs.check(code == 0, "A picks its desktop: %s" % tail(out))
    a.press("确定")
    xs.check(bool(xs.wait_for(lambda: frame not in a.windows(), 20)),
             "A's room frame %s hides while it shares (%s)" % (frame, visible(a)))
    xs.check(shows(a, "结束共享"), "A's screen toolbar with its stop is on "
             "the bus")
    seen = set()
    end = time.monotonic() + 60
    shot = 0
    while text not in seen and time.monotonic() < end:
        window = frame_of(b, room)
        if window:
            shot += 1
            seen = qr_codes(b, window, "share%d" % shot)
        time.sleep(0.5)
    xs.check(text in seen, "zbarimg reads A's QR picture in B's room window "
             "(%s)" % sorted(seen))
    a.press("结束共享")
    xs.check(bool(xs.wait_for(lambda: frame in a.windows(), 20)),
             "the stop brings A's room frame back (%s)" % visible(a))
    picture.proc.terminate()


def mute_all(s, a, b, room):
    xs.check(checked(b, MIC) == "1", "B's microphone is on before")
    s.mx_command({"clear_requests": True})
    a.press("全体静音")
    sent = xs.wait_for(lambda: [r for r in requests(
        s, "ConferenceMediaControl") if r["user"] == "alice"], 20) or []
    xs.check([(r["args"][0], r["args"][3], r["args"][5]) for r in sent] ==
             [(room, ["bob"], 2)],
             "A's mute all reaches the service as action 2 naming B (%s)"
             % sent)
    xs.check(xs.wait_for(lambda: checked(b, MIC) == "0", 20) is not None,
             "B's microphone button goes unchecked")
    # The same request in B's name, A's microphone on.
    verb(a, "toggle", MIC, "1")
    xs.check(xs.wait_for(lambda: checked(a, MIC) == "1", 10) is not None,
             "A's microphone is on")
    s.mx_command({"request_as": {
        "user": "bob", "op": "ConferenceMediaControl",
        "args": [room, 0, 0, member_records("alice"), 1, 2, "", ""]}})
    answered = [x for x in s.mx.json("answered") if x and x["user"] == "bob"]
    xs.check(bool(answered) and answered[-1]["reason"] == 403,
             "the same request sent by B is refused (%s)" % answered)
    time.sleep(1)
    xs.check(checked(a, MIC) == "1", "A's microphone stays on")


def camera(s, a, b, room):
    s.mx_command({"clear_requests": True})
    code, out = menu(a, "Bob", "打开视频")
    xs.check(code == 0, "A's menu of B's view asks to open B's camera: %s"
             % tail(out))
    if code != 0:
        return
    sent = xs.wait_for(lambda: requests(s, "ConferenceMediaControl"), 20) or []
    xs.check([(r["user"], r["args"][0], r["args"][3], r["args"][5])
              for r in sent] == [("alice", room, ["bob"], 13)],
             "the request reaches the service as action 13 naming B (%s)"
             % sent)
    xs.check(b.find(CAMERA_QUESTION, 20), "B is asked to open its camera")
    code, out, err = b.access("answer", "确认")
    xs.check(code == 0, "B says yes on the bus: %s" % tail(err))
    seen = a.wait_numbers(lambda: frame_of(a, room), B_USER[3], 60)
    xs.check(B_USER[3] in seen, "A's shot shows B's number %d (%s)"
             % (B_USER[3], sorted(seen)))


def kick(s, a, b, room):
    s.mx_command({"clear_requests": True})
    frame = frame_of(b, room)
    code, out = menu(a, "Bob", "踢出")
    xs.check(code == 0, "A's menu of B's view kicks B: %s" % tail(out))
    if code != 0:
        return
    code, out, err = a.access("answer", "确认")
    xs.check(code == 0, "A confirms the kick: %s" % tail(err))
    sent = xs.wait_for(lambda: requests(s, "ConferenceKickoutMember"), 20) or []
    xs.check([(r["user"], r["args"][1]) for r in sent] == [("alice", ["bob"])],
             "the kick reaches the service naming B (%s)" % sent)
    xs.check(b.find(KICK_TEXT, 20), "B shows the kick text")
    code, out, err = b.access("answer", "确认")
    xs.check(code == 0, "B answers the kick text: %s" % tail(err))
    xs.check(frame is not None and bool(xs.wait_for(
        lambda: frame not in b.windows(), 20)),
             "B's room frame %s goes (%s)" % (frame, visible(b)))
    xs.check(shows(b, "创建会议") and len(b.windows()) == 1,
             "B shows its main window alone (%s)" % visible(b))
    left = xs.wait_for(lambda: (lambda r: r if r == ["Alice (主持人)"] else
                                None)(rows(a, "已进入")), 20)
    xs.check(left is not None, "A's list no longer holds B (%s)"
             % rows(a, "已进入"))


def secrets(s):
    """The run's secrets: the services' own list, the passwords' MD5s, the
    account platform's keys and tokens of each account, and every session
    id the meeting service was asked with."""
    with open(os.path.join(s.fixtures, "demo_data.json")) as f:
        data = json.load(f)
    found = s.secrets()
    for a in data["accounts"]:
        uid = a["userId"]
        found += [hashlib.md5(a["password"].encode()).hexdigest(),
                  "acct-%s-7f3a" % uid, "sk-%s-91c2" % uid, "cs-" + uid,
                  "sdk-token-%s-5e0b" % uid]
    for r in s.rest.json("request"):
        found += [v for k, v in r.get("query", []) if k == "session_id" and v]
    return sorted(set(found))


def main():
    missing = mr.missing_tools(("qrencode", "convert"))
    if missing:
        print("FAIL the tools %s are missing" % " ".join(missing))
        return 1
    run = mr.Run(*sys.argv[1:6], prefix="two-clients-")
    try:
        s = run.services(owner=A_USER[0])
        a = run.client("a", A_USER[3], A_USER[4], ini=A_INI)
        b = run.client("b", B_USER[3], B_USER[4], ini=B_INI)
        a.start()
        b.start()
        if a.sign_in(*A_USER[:3]) and b.sign_in(*B_USER[:3]):
            room = start_meeting(a, b)
            if room:
                lists(a)
                sharing(a, b, room)
                mute_all(s, a, b, room)
                camera(s, a, b, room)
                stored_size(a, b, room)
                kick(s, a, b, room)
        for c in (a, b):
            xs.check(c.proc.poll() is None, "%s still runs (%s)"
                     % (c.name, c.proc.poll()))
            code = c.quit()
            xs.check(code in (0, -15), "%s ends without a crash (%s)"
                     % (c.name, code))
        found = a.leaks(secrets(s)) + b.leaks(secrets(s))
        xs.check(not found, "no password, token, key or session id in what "
                 "the clients wrote: %s" % found)
    finally:
        status = run.finish()
    return status


if __name__ == "__main__":
    sys.exit(main())
