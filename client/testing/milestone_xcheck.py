#!/usr/bin/python3
"""The newcomer's meeting, the client's milestone: two staged Corvala
clients, each on a display, buses, data root and virtual devices of its
own, against the services of client/testing/meeting_run.py on 127.0.0.1.

  milestone_xcheck.py PROGRAM_FOLDER LIBRARY MEDIA_SERVER FIXTURES PDU

A (alice, camera 3, 440 Hz) and B (bob, camera 5, 1000 Hz) sign in through
the login page; A makes a meeting on its main window and turns camera and
microphone on in the room; B joins it by number on the join page. Checked
through dogtail and the screen: each room window shows the other's camera
(zbarimg reads its number, its frame counter rising from one shot to the
next), each speaker file holds the other's tone; a chat text of A shows
on B; A shares its screen and B's view shows the marker window on A's
display (a QR picture, read back by zbarimg from B's shot); both leave;
A sends a feedback with its logs (the meeting service keeps the archive);
both quit with status 0 and leave no crash dump. Then a headless
participant holds a meeting: `Corvala id=ROOM name=guest` and, for a
running client, a named-pipe message (socat, type=5: SOCK_SEQPACKET) each
bring a guest in (the participant hears user-join). No password, token,
session id or password digest is in anything a client wrote, in
ikeep.data or in the feedback archive.

Prints "ok ..." or "FAIL ..." per check; on a failure the run's folder,
with every program's log, is kept and named at the end.
"""

import hashlib
import json
import os
import re
import signal
import subprocess
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import meeting_run as mr  # noqa: E402
import xvfb_session as xs  # noqa: E402

A = ("alice", "alice1234", "Alice", 3, 440)
B = ("bob", "bob1234", "Bob", 5, 1000)
HOST = ("demo", "Host Pat", 7, 440)
# The demo meeting of demo_data.json, which the headless participant holds
# for the guests.
GUEST_ROOM = "8800123"
SCREEN = "1920x900x24"
CHAT = "hello-from-alice-" + os.urandom(3).hex()
MARKER = "corvala-marker-" + os.urandom(4).hex()
SESSION = "sess-" + os.urandom(8).hex()
# The run's own limit, below its test's (280 s): some 60 s alone, nearly
# three times that beside a full suite and builds.
RUN_LIMIT_S = int(os.environ.get("MILESTONE_LIMIT_S", "270"))


def room_of(client):
    """The number of the meeting whose room window |client| shows (its
    title "会议号:N"), or None."""
    names = xs.out(["xdotool", "search", "--onlyvisible", "--pid",
                    str(client.proc.pid), "--name", "会议号"], client.env)
    for window in names.split():
        m = re.search(r"会议号[:：](\d+)", xs.out(
            ["xdotool", "getwindowname", window], client.env))
        if m:
            return m.group(1)
    return None


def act(client, what, *args, timeout=60):
    code, out, err = client.access(*args, timeout=timeout)
    xs.check(code == 0, "%s %s: %s" % (client.name, what, err[-300:]))
    return code == 0


def sees_camera(viewer, room, pattern):
    """Whether |viewer|'s room window shows camera |pattern| in two shots
    with a rising frame counter; the counters read, for the check's
    text."""
    first = None
    end = time.monotonic() + 60
    while time.monotonic() < end:
        window = viewer.room_window(room)
        frames = mr.camera_frames(
            mr.symbols_in_window(viewer, window), pattern) if window else []
        if frames and first is None:
            first = frames[-1]
        elif frames and frames[-1] > first:
            return True, (first, frames[-1])
        time.sleep(0.5)
    return False, (first,)


def meeting(run, services, a, b):
    """A makes a meeting, B joins it; both see and hear each other, a chat
    text and a screen share cross, both leave. The meeting's number."""
    a.press("创建会议")
    a.press("开始会议")
    room = xs.wait_for(lambda: room_of(a), 40)
    xs.check(room is not None, "A's meeting window opens (%s)" % room)
    if room is None:
        return None
    # The maker joins with the main settings page's choices (both off):
    # the user turns them on in the room.
    for name in (mr.TEXTS["nyx3.meeting.video"],
                 mr.TEXTS["nyx3.meeting.mic"]):
        act(a, "clicks %s" % name, "click", name)
        xs.check(xs.wait_for(lambda: a.access("checked", name)[1].strip() ==
                             "checked 1", 10),
                 "A's %s is on" % name)
    b.press("加入会议")
    act(b, "types the meeting number", "type", "请输入会议号", room)
    act(b, "presses the join page's 加入会议", "press_last", "加入会议")
    xs.check(xs.wait_for(lambda: room_of(b) == room, 40) is not None,
             "B's meeting window of %s opens" % room)
    for c in (a, b):
        act(c, "maximises its meeting window", "press", "最大化会议窗口")
    for viewer, other in ((a, b), (b, a)):
        ok, frames = sees_camera(viewer, room, other.pattern)
        xs.check(ok, "%s's room window shows %s's camera %d, its frames "
                 "rising %s" % (viewer.name, other.name, other.pattern,
                                frames))
    for listener, other in ((a, b), (b, a)):
        xs.wait_for(lambda: mr.hears(listener.speaker, other.tone,
                                     listener.tone)[0], 20, step=0.5)
        ok, want, mine = mr.hears(listener.speaker, other.tone,
                                  listener.tone)
        xs.check(ok, "%s's speaker plays %s's %d Hz (power %.3g, own %.3g)"
                 % (listener.name, other.name, other.tone, want, mine))

    # A chat text: typed in A's chat window, shown on B's bubble.
    act(a, "opens the chat", "press_desc", "Chats")
    act(a, "sends a chat text", "type", "消息", CHAT, "enter")
    xs.check(b.find(re.escape(CHAT), 20, anywhere=True),
             "A's chat text shows on B")

    # A's screen: a marker window on A's display, A shares the desktop,
    # B's room window shows the marker.
    marker = os.path.join(run.work, "marker.png")
    subprocess.run(["qrencode", "-s", "8", "-m", "2", "-o", marker, MARKER],
                   check=True, timeout=30)
    shown = xs.show_picture(a.env, marker, "marker", (60, 420))
    xs.check(shown.window is not None, "A's display shows the marker window "
             "(after %.1f s)" % shown.seconds)
    # The toolbar hides while the pointer rests; the bridge presses its
    # button all the same.
    act(a, "opens the share selector", "press_any", "共享屏幕")
    act(a, "picks the desktop", "press", "共享桌面")
    act(a, "confirms the share", "press", "确定")
    seen = set()
    end = time.monotonic() + 40
    while MARKER not in seen and time.monotonic() < end:
        window = b.room_window(room)
        seen = mr.symbols_in_window(b, window) if window else set()
        time.sleep(0.5)
    xs.check(MARKER in seen, "B's view shows A's marker window (%s)"
             % sorted(seen))
    act(a, "ends the share", "press", "结束共享")
    return room


def leave(client):
    """The leave button (its toolbar may be hidden) and the leave
    dialog's 离开会议; whether the meeting window went."""
    act(client, "presses 离开", "press_any", mr.TEXTS["nyx3.meeting.leave"])
    act(client, "answers 离开会议", "answer", "离开会议")
    return bool(xs.wait_for(lambda: room_of(client) is None, 30))


def feedback(run, services, client):
    """|client| sends a feedback from its main settings page; the path of
    the log archive the meeting service kept, or None."""
    kept = os.path.join(run.work, "uploads")
    os.makedirs(kept)
    services.rest_command({"keep_uploads": kept})
    client.press("设置")
    act(client, "opens the feedback tab", "click", "意见反馈")
    act(client, "picks a kind", "click", "我要提bug")
    act(client, "types the feedback", "fill", "0", "the meeting went well")
    client.press("提交")
    line = services.rest.expect(lambda l: '"log_upload"' in l, 40)
    xs.check(line is not None, "%s's feedback uploads its log archive"
             % client.name)
    return json.loads(line)["log_upload"]["path"] if line else None


def pipe_path(client):
    return os.path.join(client.env["XDG_RUNTIME_DIR"], "corvala",
                        "zezorizudu")


def pipe_send(client, message):
    """Writes |message| to |client|'s named pipe as another program does
    (socat, one SOCK_SEQPACKET message); whether socat succeeded."""
    r = subprocess.run(["socat", "-", "UNIX-CONNECT:%s,type=5"
                        % pipe_path(client)], input=message.encode(),
                       capture_output=True, timeout=20)
    xs.check(r.returncode == 0, "%s's pipe takes %r: %s"
             % (client.name, message, r.stderr.decode()[-300:]))
    return r.returncode == 0


def quits(client):
    """The pipe's uninstall=true ends |client|: with status 0 and no crash
    dump."""
    if client.proc.poll() is None:
        pipe_send(client, "uninstall=true")
    try:
        code = client.proc.wait(30)
    except subprocess.TimeoutExpired:
        code = None
    xs.check(code == 0, "%s quits with status 0 (%s)" % (client.name, code))
    crash = os.path.join(client.home, "custom", "crash")
    dumps = os.listdir(crash) if os.path.isdir(crash) else []
    cores = [f for f in os.listdir(os.path.join(client.run.work, client.name))
             if f.startswith("core")]
    xs.check(not dumps and not cores, "%s leaves no crash dump (%s)"
             % (client.name, dumps + cores))


def guests(run, services):
    """A headless participant holds GUEST_ROOM; a client started with
    launch parameters and a running client told through its pipe each
    join it as guests."""
    host = run.participant(HOST[0], HOST[1], HOST[2], HOST[3], GUEST_ROOM)
    joined = host.expect("joined", 40)
    xs.check(joined == "joined 0", "the headless participant holds meeting "
             "%s (%s; %s)" % (GUEST_ROOM, joined, host.out.lines[-3:]))
    c = run.client("c", 9, 600)
    c.start("id=" + GUEST_ROOM, "name=guest")
    joined = host.expect("user-join", 60)
    xs.check(joined is not None and joined.split()[2:] == ["guest"],
             "`Corvala id=%s name=guest` brings a guest in (%s)"
             % (GUEST_ROOM, joined))
    d = run.client("d", 8, 700)
    d.start()
    xs.check(bool(xs.wait_for(lambda: os.path.exists(pipe_path(d)), 20)),
             "the running client serves its named pipe")
    # A guest's id is the second of its sign-in ("vistor" + seconds): two
    # guests of one second would be one account to the IM service.
    m = re.search(r"vistor(\d+)", joined or "")
    if m:
        xs.wait_for(lambda: time.time() >= int(m.group(1)) + 1, 3)
    pipe_send(d, "id=%s&name=piped" % GUEST_ROOM)
    joined = host.expect("user-join", 60)
    xs.check(joined is not None and joined.split()[2:] == ["piped"],
             "a pipe message brings a guest in (%s)" % joined)
    # A session for the guest in its meeting: the client asks before it
    # leaves to sign in; the user declines. Only the keys are logged.
    # (The guest's status follows its join result, which the room window
    # shows.)
    xs.check(xs.wait_for(lambda: room_of(d) == GUEST_ROOM, 30) is not None,
             "the piped guest's meeting window opens")
    pipe_send(d, "sessionId=%s&id=%s" % (SESSION, GUEST_ROOM))
    act(d, "is asked first, and declines", "answer", "取消")
    for g in (c, d):
        quits(g)
    if host.proc.poll() is None:
        host.send("leave")
        host.expect("left", 30)


def secrets():
    """Texts no client may write: the accounts' passwords and their MD5
    digests, app tokens and the platform's keys and tokens."""
    with open(os.path.join(sys.argv[4], "demo_data.json")) as f:
        data = json.load(f)
    found = []
    for acc in data["accounts"]:
        uid = acc["userId"]
        digest = hashlib.md5(acc["password"].encode()).hexdigest()
        found += [acc["password"], digest, digest.upper(), acc["appToken"],
                  "acct-%s-7f3a" % uid, "sk-%s-91c2" % uid,
                  "sdk-token-%s-5e0b" % uid]
    return found


def archive_leaks(path, secret_texts):
    """"SECRET in MEMBER" for each secret in a member of the zip |path|."""
    found = []
    with zipfile.ZipFile(path) as z:
        for member in z.namelist():
            data = z.read(member)
            found += ["%s in the archive's %s" % (t, member)
                      for t in secret_texts if t.encode() in data]
    return found


class Overdue(Exception):
    pass


def overdue(*_):
    xs.check(False, "the run ends within %d s" % RUN_LIMIT_S)
    raise Overdue()


def main():
    missing = mr.missing_tools(("socat", "qrencode", "convert", "openbox"))
    if missing:
        print("FAIL the tools %s are missing" % " ".join(missing))
        return 1
    run = mr.Run(*sys.argv[1:6], prefix="milestone-")
    # Ends the run itself before its test's limit, every program stopped
    # and the logs kept.
    signal.signal(signal.SIGALRM, overdue)
    signal.alarm(RUN_LIMIT_S)
    try:
        services = run.services(owner=HOST[0])
        a = run.client("a", A[3], A[4], screen=SCREEN, window_manager=True)
        b = run.client("b", B[3], B[4], screen=SCREEN, window_manager=True)
        for c, who in ((a, A), (b, B)):
            c.start()
            c.sign_in(who[0], who[1], who[2])
        room = meeting(run, services, a, b)
        if room:
            xs.check(leave(b), "B leaves the meeting")
            xs.check(leave(a), "A leaves the meeting")
        archive = feedback(run, services, a)
        for c in (a, b):
            quits(c)
        guests(run, services)
        texts = secrets() + services.secrets() + [SESSION]
        found = []
        for c in run.clients:
            found += c.leaks(texts)
        if archive:
            found += archive_leaks(archive, texts)
        xs.check(not found, "no password, token or digest in what the "
                 "clients wrote, ikeep.data or the feedback archive: %s"
                 % found)
    except Overdue:
        pass
    finally:
        signal.alarm(0)
        status = run.finish()
    return status


if __name__ == "__main__":
    sys.exit(main())
