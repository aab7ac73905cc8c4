#!/usr/bin/python3
"""Two pages_harness processes in one room of the test signalling server,
each on an X server of its own, their cameras the virtual ones with
patterns 1 and 2. A shot of each root (ImageMagick's import) read by
zbarimg must show the own pattern's number and the peer's: the peer's
camera was subscribed and rendered in the strip, the own one published
and shown. With --rtsp, host 0's camera is the RTSP device (GStreamer's
test server, user and password, its address kept sealed): host 1's shot
shows the RTSP stream's colour bars, its speaker plays the stream's tone,
and neither the user nor the password is in any log.

Usage: pages_harness_xcheck.py HARNESS MEDIA_SERVER FIXTURES_DIR PDU_DIR
       [--rtsp] [--gallery] [--ten] [--record]
With --ten, eight further participants (patterns 3 to 10, offscreen, their
remote cameras off) join; host 0 shows the gallery: every number of its
first page sits in its own user's cell, and the next page shows the tenth.
With --audio, both keep the audio page: host 1, a participant, opens its
microphone and host 0's speaker plays host 1's tone; host 0, the host,
gets host 1 first in its large-video choice; with mute-all set, host 1's
open closes the microphone with the host's tip, host 0's goes through.
With --board, both keep the whiteboard page: host 0 opens its board, host
1's page shares it and the board's window is mapped over host 1's frame
(xdotool); once host 0 has left, host 1 holds no board of host 0.
With --remote, both keep the remote-control page under openbox: host 1
(B) shares its desktop, host 0 (A) applies from the title label's menu
through the accessibility bus, B's consent box is answered OK there, A's
label turns orange, and xdotool moves over A's centre move B's pointer,
on B's first monitor and on its second at x = 1920 (B's screen is 3840
wide, its right half standing for the second monitor); A gives the
control up from the menu, its label turns green and B's pointer stays.
With --share, both keep the screen-share page and a participants list:
A (under openbox) shows a QR code made by qrencode in a window of its
own (xvfb_session's show_picture) and shares that window from the page's
items; B hands it
to its centre, zbarimg reads the code's text from B's shot of the centre
view, and B's list marks A's row as sharing.
With --chat, three keep the chat page, signed in to the IM service
(mx_service.py in FIXTURES_DIR): A (alice) and B (bob) of the meeting's
IM receiver on X servers of their own, C (carol, offscreen) outside it.
A types a message into its chat window through the accessibility bus and
presses Enter; it shows in B's list and bubble. C's private message to B
reaches B's IM agent but not B's chat; neither text is in any log. The
programs' logs are kept on failure.
With --record, host 0 keeps a record manager and makes a mix recording
of its gallery of both cameras; the one ".kvf" file of its MIX_ folder is
converted by kvf2mp4 (NYX_KVF2MP4); ffprobe reads the room's sound and
the mix's H.264 picture from the MP4, and zbarimg finds both numbers in a
frame of it extracted by ffmpeg.
The room is a free room of the signalling server, its media through the
test media server MEDIA_SERVER.
Prints "ok ..." or "FAIL ..." per check and ends with "N passed, N failed".
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402

RTSP_USER = "cam7"
RTSP_PASSWORD = "s3cret9"
RTSP_TONE = 1000
PEER_TONE = {0: 440, 1: 660}
CHECKS = [0]
_check = xs.check


def counted_check(ok, what):
    CHECKS[0] += 1
    _check(ok, what)


xs.check = counted_check


def drain(pipe, sink):
    for line in iter(pipe.readline, b""):
        sink.append(line.decode(errors="replace"))


def start_fixture(args, lines):
    p = xs.start(args, os.environ.copy(), stdin=subprocess.PIPE,
                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    first = p.stdout.readline().decode()
    threading.Thread(target=drain, args=(p.stdout, lines), daemon=True).start()
    return p, first


def ean_numbers(png, env):
    text = xs.out(["zbarimg", "-q", "--raw", png], env, timeout=30)
    return [c.strip() for c in text.split() if c.strip().isdigit()]


def patterns_in(png, env, views):
    """The pattern numbers of the barcodes in the shown views' pictures."""
    found = set()
    for n, v in enumerate(views):
        if len(v) < 9:
            continue
        x, y, w, h = (int(t) for t in v[5:9])
        crop = png + ".%d.png" % n
        xs.out(["convert", png, "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                "+repage", "-resize", "300%", crop], env, timeout=30)
        found |= {int(c[:2]) for c in ean_numbers(crop, env) if len(c) == 8}
    return sorted(found)


def shows_bars(png, env, x, y, w, h):
    """Whether the region shows SMPTE colour bars: the mean colour of the
    middle of each of the seven upper bars, a third of the way down."""
    expected = [(1, 1, 1), (1, 1, 0), (0, 1, 1), (0, 1, 0), (1, 0, 1),
                (1, 0, 0), (0, 0, 1)]
    hits = 0
    for bar, want in enumerate(expected):
        cx = x + (2 * bar + 1) * w // 14
        cy = y + h // 3
        pixel = xs.out(["convert", png, "-crop", "6x6+%d+%d" % (cx - 3, cy - 3),
                        "-resize", "1x1!", "-format", "%[fx:int(255*r)] "
                        "%[fx:int(255*g)] %[fx:int(255*b)]", "info:"], env)
        try:
            got = [int(v) for v in pixel.split()]
        except ValueError:
            continue
        if len(got) == 3 and all((v > 150) if on else (v < 80)
                                 for v, on in zip(got, want)):
            hits += 1
    return hits >= 6


def cell_patterns(png, env, view, n):
    """The pattern numbers zbarimg reads in a view's cell, tried at a few
    scales: a small cell's barcode reads at one scale and not another."""
    x, y, w, h = (int(t) for t in view[5:9])
    for k, variant in enumerate((["-resize", "150%"], ["-resize", "200%"],
                                 ["-resize", "300%"], ["-resize", "400%"],
                                 ["-resize", "300%", "-colorspace", "gray",
                                  "-normalize"])):
        crop = png + ".cell%d.%d.png" % (n, k)
        xs.out(["convert", png, "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                "+repage"] + variant + [crop], env, timeout=30)
        found = {int(c[:2]) for c in ean_numbers(crop, env) if len(c) == 8}
        if found:
            return sorted(found)
    return []


def read_views(program):
    program.send("views")
    views = []
    while True:
        line = program.lines.expect("view", 10)
        if line is None or line == "views end":
            return views
        views.append(line.split())


def gallery_of_ten(harness, port, work):
    """Host 0 on Xvfb in the gallery; nine more participants offscreen that
    only publish. Each cell shows its own user's number; the pages between
    them show all ten."""
    env0 = xs.open_session("pages-g0-", ("1280x1024x24",))
    hosts = []
    for i in range(10):
        home = os.path.join(work, "home%d" % i)
        os.makedirs(home)
        base = env0 if i == 0 else dict(os.environ, QT_QPA_PLATFORM="offscreen")
        env = dict(base, PAGES_HARNESS_SIGNAL_PORT=str(port),
                   PAGES_HARNESS_ROOM="r-gallery", PAGES_HARNESS_USER="u%d" % i,
                   CORVALA_HOME=home,
                   NYX_VIRTUAL_AV="pattern=%d,tone=0" % (i + 1))
        if i == 0:
            env["PAGES_HARNESS_SIZE"] = "1280x1000"
            program = xs.Program(harness, env)
        else:
            env["PAGES_HARNESS_QUIET"] = "1"
            with open(os.path.join(work, "quiet%d.log" % i), "wb") as log:
                proc = xs.start([harness], env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=log)
            program = type("Quiet", (), {})()
            program.proc = proc
            program.lines = xs.Lines(proc.stdout)
        hosts.append(program)
    for i, program in enumerate(hosts):
        ready = program.lines.expect("ready", 90)
        xs.check(ready is not None, "participant %d joined (%s)" % (i, ready))
    host0 = hosts[0]
    host0.send("gallery")
    host0.lines.expect("gallery", 10)
    seen = set()
    first = 0
    for turn in range(2):
        # Shots until every cell has read as its own user's number, bounded
        # (a late joiner's first key frame can take a while on a busy
        # machine, and the page subscribes within its check interval). The
        # views are read again before each shot, the captions hidden again,
        # so a cell is judged where it lies in that shot.
        found = {}
        views = []
        deadline = time.monotonic() + 60
        k = 0
        while True:
            host0.send("bare")
            host0.lines.expect("bare", 10)
            views = [v for v in read_views(host0) if len(v) >= 9]
            shot = os.path.join(work, "gallery%d.%d.png" % (turn, k))
            xs.out(["import", "-window", "root", shot], env0, timeout=30)
            for n, v in enumerate(views):
                if v[1] not in found or not found[v[1]]:
                    found[v[1]] = set(cell_patterns(shot, env0, v, n))
            # Reading a shot's cells is slow on a loaded machine: the bound
            # is a minute and at least six shots.
            if (views and all(found.get(v[1]) for v in views)) or \
                    (k >= 5 and time.monotonic() > deadline):
                break
            k += 1
            time.sleep(1)
        right = 0
        for v in views:
            want = int(v[1][1:]) + 1
            got = found.get(v[1], set())
            right += got == {want}
            if got != {want}:
                print("page %d cell of %s shows %s after %d shots" % (
                    turn, v[1], sorted(got), k + 1), flush=True)
            seen.add(v[1])
        xs.check(views and right == len(views),
                 "gallery page %d: every number sits in its cell (%d of %d)"
                 % (turn, right, len(views)))
        if turn == 0:
            first = len(views)
            host0.send("next")
            host0.lines.expect("next", 10)
    xs.check(len(seen) == 10 and first < 10,
             "the next page shows the rest of the ten (%d, then %s)"
             % (first, sorted(seen)))
    for program in hosts:
        try:
            program.proc.stdin.write(b"quit\n")
            program.proc.stdin.flush()
        except OSError:
            pass
    for program in hosts:
        try:
            program.proc.wait(20)
        except subprocess.TimeoutExpired:
            program.proc.kill()


def main():
    harness, media_server, fixtures, pdu = sys.argv[1:5]
    options = sys.argv[5:]
    with_rtsp = "--rtsp" in options
    work = tempfile.mkdtemp(prefix="pages-xcheck-")
    server_lines = []
    try:
        signal, first = start_fixture(
            ["/usr/bin/python3", os.path.join(fixtures, "signal_server.py"),
             pdu], server_lines)
        port = json.loads(first)["port"]
        signal.stdin.write((json.dumps({"cmd": "room", "on": True,
                                        "mode": "free",
                                        "media_server": media_server}) +
                            "\n").encode())
        signal.stdin.flush()
        xs.check(xs.wait_for(lambda: any('"media_server"' in l
                                         for l in server_lines), 20),
                 "the media server is up")
        if "--ten" in options:
            keeping_logs(work, lambda: gallery_of_ten(harness, port, work))
            return finish()
        if "--audio" in options:
            audio_run(harness, port, work)
            return finish()
        if "--board" in options:
            board_run(harness, port, work)
            return finish()
        if "--record" in options:
            keeping_logs(work, lambda: record_run(harness, port, work))
            return finish()
        if "--chat" in options:
            keeping_logs(work, lambda: chat_run(harness, port, work, fixtures),
                         tails=True)
            return finish()
        if "--share" in options:
            keeping_logs(work, lambda: share_run(harness, port, work),
                         tails=True)
            return finish()
        if "--remote" in options:
            keeping_logs(work, lambda: remote_run(harness, port, work),
                         tails=True)
            return finish()
        rtsp_address = ""
        if with_rtsp:
            rtsp_lines = []
            rtsp, first = start_fixture(
                ["/usr/bin/python3", os.path.join(fixtures, "rtsp_server.py"),
                 "--tone", str(RTSP_TONE), "--user", RTSP_USER,
                 "--password", RTSP_PASSWORD, "--mount", "/t"], rtsp_lines)
            rtsp_port = int(first.strip() or 0)
            xs.check(rtsp_port > 0, "the RTSP server is up")
            rtsp_address = "rtsp://%s:%s@127.0.0.1:%d/t" % (
                RTSP_USER, RTSP_PASSWORD, rtsp_port)

        hosts = []
        for i in range(2):
            env = xs.open_session("pages-h%d-" % i, ("1280x800x24",))
            home = os.path.join(work, "home%d" % i)
            os.makedirs(home)
            speaker = os.path.join(work, "speaker%d.wav" % i)
            env = dict(env, PAGES_HARNESS_SIGNAL_PORT=str(port),
                       PAGES_HARNESS_ROOM="r-pages", PAGES_HARNESS_USER="u%d" % i,
                       CORVALA_HOME=home,
                       NYX_VIRTUAL_AV="pattern=%d,tone=%d,speaker=%s" % (
                           i + 1, PEER_TONE[i], speaker))
            if with_rtsp and i == 0:
                env["PAGES_HARNESS_RTSP"] = rtsp_address
            program = xs.Program(harness, env)
            ready = program.lines.expect("ready", 60)
            xs.check(ready is not None, "host %d joined and shows its page (%s)"
                     % (i, ready))
            hosts.append((env, program, speaker))

        # The check subscribes within its interval; frames take a moment.
        time.sleep(14)
        if "--gallery" in options:
            for env, program, _ in hosts:
                program.send("gallery")
                program.lines.expect("gallery", 10)
            time.sleep(8)
        for i, (env, program, _) in enumerate(hosts):
            program.send("bare")
            program.lines.expect("bare", 10)
            time.sleep(0.5)
            program.send("views")
            views = []
            while True:
                line = program.lines.expect("view", 10)
                if line is None or line == "views end":
                    break
                views.append(line.split())
            print("host %d views: %s" % (i, views), flush=True)
            # A loaded machine renders later: shoot again, a second apart,
            # until the view shows what it should or the bound runs out.
            deadline = time.monotonic() + 20
            attempt = 0
            while True:
                shot = os.path.join(work, "host%d.%d.png" % (i, attempt))
                xs.out(["import", "-window", "root", shot], env, timeout=30)
                found = patterns_in(shot, env, views)
                own, peer = i + 1, 2 - i
                bars = False
                if with_rtsp and i == 1:
                    boxes = [v for v in views if len(v) >= 9 and v[1] == "u0"]
                    bars = any(shows_bars(shot, env, *[int(n) for n in v[5:9]])
                               for v in boxes)
                    seen = bars
                elif with_rtsp:
                    seen = True
                else:
                    seen = peer in found and own in found
                if seen or time.monotonic() > deadline:
                    break
                attempt += 1
                time.sleep(1)
            if with_rtsp and i == 1:
                xs.check(bars, "host 1 shows host 0's RTSP camera: the bars")
            elif with_rtsp and i == 0:
                pass
            else:
                xs.check(peer in found, "host %d shows the peer's number %d (%s)"
                         % (i, peer, found))
            if not with_rtsp:
                xs.check(own in found, "host %d shows its own number %d (%s)"
                         % (i, own, found))
        if with_rtsp:
            env, program, _ = hosts[1]
            program.send("hear %d" % RTSP_TONE)
            heard = program.lines.expect("hear", 10)
            ratio = float(heard.split()[2]) if heard else 0.0
            xs.check(ratio > 20, "host 1 hears the RTSP tone (%s)" % heard)
        for env, program, _ in hosts:
            program.send("quit")
        logs = []
        for env, program, _ in hosts:
            try:
                program.proc.wait(20)
            except subprocess.TimeoutExpired:
                program.proc.kill()
            with open(os.path.join(env["XDG_RUNTIME_DIR"], "program.log"),
                      errors="replace") as f:
                logs.append(f.read())
            with open(os.path.join(work, "host%d.log" % (len(logs) - 1)),
                      "w") as f:
                f.write(logs[-1])
        for home in ("home0", "home1"):
            for root, _, files in os.walk(os.path.join(work, home)):
                for name in files:
                    if name.endswith((".log", ".txt")):
                        with open(os.path.join(root, name),
                                  errors="replace") as f:
                            logs.append(f.read())
        text = "\n".join(logs)
        if with_rtsp:
            xs.check(RTSP_USER not in text and RTSP_PASSWORD not in text,
                     "the RTSP user and password are in no log")
            stored = ""
            for root, _, files in os.walk(os.path.join(work, "home0")):
                for name in files:
                    if name.endswith(".ini"):
                        with open(os.path.join(root, name),
                                  errors="replace") as f:
                            stored += f.read()
            xs.check("rtspDevAddr" in stored and RTSP_PASSWORD not in stored,
                     "the settings keep the RTSP address sealed")
    finally:
        xs.stop_all()
    return finish()


MUTE_ALL_TIP = "\u4e3b\u6301\u4eba\u5f00\u542f\u4e86\u5168\u5458\u9759\u97f3"


def start_pair(harness, port, work, kind, extra, speakers=False):
    """Two harness processes of room r-KIND, each on an X server of its own
    with the variables |extra|; returns [(env, program, ready)]."""
    hosts = []
    for i in range(2):
        env = xs.open_session("pages-%s%d-" % (kind, i), ("1280x800x24",))
        home = os.path.join(work, "home%d" % i)
        os.makedirs(home)
        av = "pattern=%d,tone=%d" % (i + 1, PEER_TONE[i])
        if speakers:
            av += ",speaker=%s" % os.path.join(work, "speaker%d.wav" % i)
        env = dict(env, PAGES_HARNESS_SIGNAL_PORT=str(port),
                   PAGES_HARNESS_ROOM="r-" + kind, PAGES_HARNESS_USER="u%d" % i,
                   PAGES_HARNESS_QUIET="1", CORVALA_HOME=home,
                   NYX_VIRTUAL_AV=av, **extra)
        program = xs.Program(harness, env)
        ready = program.lines.expect("ready", 60)
        xs.check(ready is not None, "%s host %d joined (%s)" % (kind, i, ready))
        hosts.append((env, program, ready))
    return hosts


def audio_run(harness, port, work):
    hosts = [p for _, p, _ in start_pair(harness, port, work, "audio",
                                         {"PAGES_HARNESS_AUDIO": "1"},
                                         speakers=True)]
    host, member = hosts
    host.send("host 1")
    xs.check(host.lines.expect("flags", 10) == "flags 1 0",
             "host 0 is the host")
    member.send("mic on")
    xs.check(member.lines.expect("mic ", 10) == "mic 0",
             "host 1's open goes out")
    xs.check(member.lines.expect("mic-state", 20) == "mic-state on",
             "host 1's microphone opened")
    # The level reports come every second; the first choice is due 4 s
    # after the first report.
    lecturer = host.lines.expect("lecturer", 20)
    xs.check(lecturer is not None and lecturer.split()[1] == "u1",
             "host 0's large-video choice has the speaker first (%s)"
             % lecturer)
    time.sleep(4)
    host.send("hear %d" % PEER_TONE[1])
    heard = host.lines.expect("hear", 10)
    ratio = float(heard.split()[2]) if heard else 0.0
    xs.check(ratio > 20, "host 0 hears host 1's tone (%s)" % heard)

    host.send("muteall 1")
    host.lines.expect("flags", 10)
    host.send("mic on")
    xs.check(host.lines.expect("mic ", 10) == "mic 0",
             "with mute-all the host's open goes out")
    xs.check(host.lines.expect("mic-state", 20) == "mic-state on",
             "with mute-all the host's microphone opens")
    member.send("muteall 1")
    member.lines.expect("flags", 10)
    member.send("mic on")
    state = member.lines.expect("mic-state", 10)
    tip = member.lines.expect("tip", 10)
    xs.check(state == "mic-state off" and tip is not None and
             MUTE_ALL_TIP in tip,
             "with mute-all a participant's open closes it (%s, %s)"
             % (state, tip))
    xs.check(member.lines.expect("mic ", 10) == "mic 0",
             "the refused open reports no start")
    for program in hosts:
        program.send("quit")
    for program in hosts:
        try:
            program.proc.wait(20)
        except subprocess.TimeoutExpired:
            program.proc.kill()


def record_run(harness, port, work):
    kvf2mp4 = os.environ.get("NYX_KVF2MP4", "")
    xs.check(os.path.isfile(kvf2mp4), "kvf2mp4 is built (%s)" % kvf2mp4)
    hosts = []
    for i in range(2):
        env = xs.open_session("pages-rec%d-" % i, ("1280x800x24",))
        home = os.path.join(work, "home%d" % i)
        os.makedirs(home)
        env = dict(env, PAGES_HARNESS_SIGNAL_PORT=str(port),
                   PAGES_HARNESS_ROOM="r-record", PAGES_HARNESS_USER="u%d" % i,
                   CORVALA_HOME=home,
                   NYX_VIRTUAL_AV="pattern=%d,tone=%d" % (i + 1, PEER_TONE[i]))
        if i == 0:
            env["PAGES_HARNESS_RECORD"] = "1"
        program = xs.Program(harness, env)
        ready = program.lines.expect("ready", 60)
        xs.check(ready is not None, "record host %d joined (%s)" % (i, ready))
        hosts.append((env, program))
    env, host = hosts[0]
    # The check subscribes within its interval; frames take a moment.
    time.sleep(14)
    host.send("gallery")
    host.lines.expect("gallery", 10)
    time.sleep(2)
    views = read_views(host)
    print("host 0 views: %s" % views, flush=True)
    host.send("record start")
    started = host.lines.expect("record ", 10)
    fields = started.split() if started else []
    xs.check(len(fields) == 3 and fields[1] != "-",
             "host 0's mix recording runs (%s)" % started)
    # The recording's own length.
    time.sleep(8)
    host.send("record stop")
    stopped = host.lines.expect("record-stopped", 10)
    xs.check(stopped == "record-stopped 0",
             "host 0's mix recording stopped (%s)" % stopped)
    for _, program in hosts:
        program.send("quit")
    for _, program in hosts:
        try:
            program.proc.wait(20)
        except subprocess.TimeoutExpired:
            program.proc.kill()
    if len(fields) != 3:
        return
    folder = fields[2]
    kvfs = sorted(f for f in os.listdir(folder) if f.endswith(".kvf")) \
        if os.path.isdir(folder) else []
    xs.check(len(kvfs) == 1 and os.path.basename(folder).startswith(
        "MIX_r-record_"), "one .kvf in the MIX_ folder (%s: %s)"
        % (folder, kvfs))
    if len(kvfs) != 1:
        return
    mp4 = os.path.join(work, "mix.mp4")
    r = subprocess.run([kvf2mp4, os.path.join(folder, kvfs[0]), mp4],
                       capture_output=True, timeout=120)
    xs.check(r.returncode == 0 and os.path.isfile(mp4),
             "kvf2mp4 converted it (%d %s)" % (r.returncode,
                                              r.stderr[-300:]))
    if not os.path.isfile(mp4):
        return
    # The file holds each camera's own stream (VP8 as the room sends it)
    # and the layout; kvf2mp4 composes them into one H.264 picture of the
    # mix's size, with the room's sound beside it.
    streams = xs.out(["ffprobe", "-v", "error", "-show_entries",
                      "stream=codec_type,codec_name,width,height", "-of",
                      "csv=p=0", mp4], env, timeout=60).split()
    xs.check("aac,audio" in streams,
             "ffprobe reads the room's sound from the MP4 (%s)" % streams)
    video = [v.split(",") for v in streams if v.startswith("h264,video,")]
    xs.check(len(video) == 1 and all(int(n) > 0 for n in video[0][2:4]),
             "ffprobe reads the mix's H.264 picture from the MP4 (%s)"
             % streams)
    # The gallery of both cameras: a frame of the MP4 shows both numbers.
    found = set()
    for k, second in enumerate((3, 5, 6.5)):
        png = os.path.join(work, "mix%d.png" % k)
        xs.out(["ffmpeg", "-nostdin", "-v", "error", "-y", "-ss",
                str(second), "-i", mp4, "-frames:v", "1", png], env,
               timeout=60)
        if not os.path.isfile(png):
            continue
        # Each cell squeezes its camera to half its width, so a bar of the
        # barcode is about a pixel: stretched back and made black and
        # white, it reads.
        for n, variant in enumerate([["-resize", "300%"]] + [
                ["-colorspace", "gray", "-resize", "400%x100%",
                 "-threshold", "%d%%" % t] for t in (45, 50, 55)]):
            scaled = png + ".%d.png" % n
            xs.out(["convert", png] + variant + [scaled], env, timeout=30)
            found |= {int(c[:2]) for c in ean_numbers(scaled, env)
                      if len(c) == 8}
        if {1, 2} <= found:
            break
    xs.check({1, 2} <= found,
             "zbarimg finds both numbers in a frame of the mix (%s)"
             % sorted(found))


def board_window(env, title):
    """The geometry (x, y, w, h) of the visible window named |title|."""
    found = xs.out(["xdotool", "search", "--onlyvisible", "--name", title],
                   env, timeout=10).split()
    if not found:
        return None
    text = xs.out(["xdotool", "getwindowgeometry", "--shell", found[-1]],
                  env, timeout=10)
    values = dict(l.split("=", 1) for l in text.split() if "=" in l)
    try:
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    except (KeyError, ValueError):
        return None


def board_run(harness, port, work):
    pair = start_pair(harness, port, work, "board",
                      {"PAGES_HARNESS_BOARD": "1"})
    frames = [[int(n) for n in ready.split()[1:5]] if ready else None
              for _, _, ready in pair]
    (_, owner, _), (env1, viewer, _) = pair
    owner.send("board open")
    xs.check(owner.lines.expect("board", 10) == "board 1",
             "host 0 shows its own board")
    title = "board of u0"
    geometry = None
    end = time.monotonic() + 20
    while geometry is None and time.monotonic() < end:
        geometry = board_window(env1, title)
        if geometry is None:
            time.sleep(0.5)
    frame = frames[1]
    over = (geometry is not None and frame is not None and
            geometry[0] < frame[0] + frame[2] and
            geometry[0] + geometry[2] > frame[0] and
            geometry[1] < frame[1] + frame[3] and
            geometry[1] + geometry[3] > frame[1])
    xs.check(over, "host 1's board window of host 0 is mapped over its "
             "frame (%s, frame %s)" % (geometry, frame))
    viewer.send("boards")
    line = viewer.lines.expect("boards", 10)
    xs.check(line is not None and "u0" in line.split()[2:],
             "host 1 holds host 0's board (%s)" % line)
    owner.send("quit")
    try:
        owner.proc.wait(20)
    except subprocess.TimeoutExpired:
        owner.proc.kill()
    gone = False
    end = time.monotonic() + 30
    while not gone and time.monotonic() < end:
        viewer.send("boards")
        line = viewer.lines.expect("boards", 10)
        gone = line is not None and "u0" not in line.split()[2:]
        if not gone:
            time.sleep(1)
    xs.check(gone, "after host 0 left, host 1 holds no board of it (%s)"
             % line)
    viewer.send("quit")
    try:
        viewer.proc.wait(20)
    except subprocess.TimeoutExpired:
        viewer.proc.kill()


REMOTE_BUTTON = "\u8fdc\u7a0b\u63a7\u5236"
APPLY_ITEM = "\u8bf7\u6c42\u8fdc\u7a0b\u63a7\u5236"
CANCEL_ITEM = "\u53d6\u6d88\u8fdc\u7a0b\u63a7\u5236"
CONSENT_OK = "\u786e\u8ba4"
CONSENT_TEXT = "\u662f\u5426\u63a5\u53d7\u7528\u6237\uff1a%s \u7684\u63a7\u5236"
# B's screen: two monitors side by side in one wide Xvfb screen (Xvfb
# offers no RandR monitors of its own to split it), the right half the
# second monitor.
REMOTE_SCREEN = "3840x1080x24"
MONITOR = (1920, 1080)


def pointer(env):
    """B's pointer (x, y) as xdotool reads it; None when it cannot."""
    text = xs.out(["xdotool", "getmouselocation"], env, timeout=10)
    values = dict(t.split(":", 1) for t in text.split() if ":" in t)
    try:
        return int(values["x"]), int(values["y"])
    except (KeyError, ValueError):
        return None


def atspi(env, *args):
    helper = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                          "remote_atspi.py")
    try:
        return xs.out(["/usr/bin/python3", helper] + list(args),
                      xs.client_env(env), timeout=40).strip()
    except subprocess.TimeoutExpired:
        return "timed out"


def read_label(program):
    program.send("label")
    line = program.lines.expect("label", 10) or ""
    return line.split(" ", 7)


def share_of_colour(png, env, box, colour, slack=24):
    """The share of the pixels of |box| (x, y, w, h) within |slack| of
    |colour| in each channel."""
    x, y, w, h = box
    text = xs.out(["convert", png, "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                   "+repage", "-depth", "8", "txt:-"], env, timeout=30)
    hits = total = 0
    for line in text.splitlines()[1:]:
        try:
            rgb = line.split("(", 1)[1].split(")", 1)[0].split(",")[:3]
            rgb = [int(float(v)) for v in rgb]
        except (IndexError, ValueError):
            continue
        total += 1
        hits += all(abs(a - b) <= slack for a, b in zip(rgb, colour))
    return hits / total if total else 0.0


def remote_run(harness, port, work):
    """B shares its desktop, A applies for control from the title label's
    menu, B's consent box is answered; A's label turns orange and pointer
    moves over A's centre move B's pointer on either monitor."""
    sessions = []
    for i, screen in enumerate(("1280x800x24", REMOTE_SCREEN)):
        env = xs.open_session("pages-remote%d-" % i, (screen,))
        xs.start_window_manager(env)
        home = os.path.join(work, "home%d" % i)
        os.makedirs(home)
        env = dict(env, PAGES_HARNESS_SIGNAL_PORT=str(port),
                   PAGES_HARNESS_ROOM="r-remote", PAGES_HARNESS_USER="u%d" % i,
                   PAGES_HARNESS_QUIET="1", PAGES_HARNESS_REMOTE="1",
                   PAGES_HARNESS_SIZE="1200x700", CORVALA_HOME=home,
                   NYX_VIRTUAL_AV="pattern=%d,tone=0" % (i + 1))
        sessions.append(env)
    programs = [xs.Program(harness, env) for env in sessions]
    for i, program in enumerate(programs):
        ready = program.lines.expect("ready", 60)
        xs.check(ready is not None, "remote host %d joined (%s)" % (i, ready))
    (env_a, env_b), (a, b) = sessions, programs
    b.send("rect 0 0 %d %d" % MONITOR)
    b.lines.expect("rect", 10)
    b.send("share")
    shared = b.lines.expect("shared", 10)
    xs.check(shared == "shared 0", "B shares its desktop (%s)" % shared)
    screen = a.lines.expect("screen", 30)
    xs.check(screen is not None, "A hands B's desktop to its centre (%s)"
             % screen)
    label = xs.wait_for(lambda: (lambda l: l if l[1:2] == ["1"] else None)(
        read_label(a)), 20, 0.5)
    xs.check(bool(label), "A shows the title label over the desktop (%s)"
             % label)
    # The first frames before the user acts.
    time.sleep(3)
    chose = atspi(env_a, "menu", "pages_harness", REMOTE_BUTTON, APPLY_ITEM)
    xs.check(chose.startswith("chose"), "A applies from the label's menu (%s)"
             % chose)
    pressed = atspi(env_b, "press", "pages_harness", CONSENT_OK,
                    CONSENT_TEXT % "u0")
    xs.check(pressed == "pressed", "B's consent box is answered OK (%s)"
             % pressed)
    invited = b.lines.expect("invited", 15)
    xs.check(invited == "invited u0 1", "B marks A as its controller (%s)"
             % invited)
    label = xs.wait_for(lambda: (lambda l: l if l[2:3] == ["1"] else None)(
        read_label(a)), 15, 0.5)
    xs.check(bool(label), "A's label says it controls (%s)" % label)
    orange = 0.0
    if label:
        shot = os.path.join(work, "label.png")
        xs.out(["import", "-window", "root", shot], env_a, timeout=30)
        # The text's glyphs cover a part of it.
        orange = share_of_colour(shot, env_a,
                                 [int(v) for v in label[3:7]], (255, 128, 0))
    xs.check(orange > 0.5, "A's label is orange (%.2f of it)" % orange)
    a.send("remote")
    xs.check(a.lines.expect("remote", 10) == "remote 10 2003 1000",
             "A's module controls")
    a.send("centre")
    centre = a.lines.expect("centre", 10)
    xs.check(centre is not None, "A's centre view (%s)" % centre)
    if centre is None:
        return
    cx, cy, cw, ch = (int(v) for v in centre.split()[1:5])

    def moves(left, what):
        for fx, fy in ((0.25, 0.3), (0.7, 0.6)):
            xs.out(["xdotool", "mousemove", str(cx + int(fx * cw)),
                    str(cy + int(fy * ch))], env_a)
            want = (left + fx * MONITOR[0], fy * MONITOR[1])
            # The view's picture may keep a margin: a tenth either way.
            near = xs.wait_for(lambda: (lambda p: p if p and
                                        abs(p[0] - want[0]) < 0.1 * MONITOR[0]
                                        and abs(p[1] - want[1]) <
                                        0.1 * MONITOR[1] else None)(
                pointer(env_b)), 10, 0.2)
            xs.check(bool(near) and left <= near[0] < left + MONITOR[0],
                     "a move over A's centre moves B's pointer on the %s "
                     "(%s, want about %d,%d, last %s)"
                     % (what, near, want[0], want[1], pointer(env_b)))

    moves(0, "first monitor")
    b.send("rect 0 %d %d %d" % ((MONITOR[0],) + MONITOR))
    b.lines.expect("rect", 10)
    moves(MONITOR[0], "second monitor at x = %d" % MONITOR[0])

    # A gives the control up from the same menu: the label is green again
    # and B's pointer stays where it was.
    chose = atspi(env_a, "menu", "pages_harness", REMOTE_BUTTON, CANCEL_ITEM)
    xs.check(chose.startswith("chose"), "A gives up from the label's menu (%s)"
             % chose)
    label = xs.wait_for(lambda: (lambda l: l if l[2:3] == ["0"] else None)(
        read_label(a)), 15, 0.5)
    xs.check(bool(label), "A's label says it watches again (%s)" % label)
    green = 0.0
    if label:
        shot = os.path.join(work, "watching.png")
        xs.out(["import", "-window", "root", shot], env_a, timeout=30)
        green = share_of_colour(shot, env_a, [int(v) for v in label[3:7]],
                                (75, 200, 0))
    xs.check(green > 0.5, "A's label is green again (%.2f of it)" % green)
    before = pointer(env_b)
    xs.out(["xdotool", "mousemove", str(cx + cw // 2), str(cy + ch // 2)],
           env_a)
    moved = xs.wait_for(lambda: pointer(env_b) != before, 2, 0.2)
    xs.check(not moved, "after that A's moves leave B's pointer (%s, %s)"
             % (before, pointer(env_b)))
    for program in programs:
        program.send("quit")
    for program in programs:
        xs.check_ends_cleanly(program.proc, 20)


SHARE_TEXT = "corvala share check 7351"
SHARE_TITLE = "qr-share-7351"


def share_run(harness, port, work):
    """A shares a window showing a QR code; B's centre shows it readable
    and B's participants list marks A as sharing."""
    code = os.path.join(work, "code.png")
    subprocess.run(["qrencode", "-s", "8", "-m", "4", "-o", code, SHARE_TEXT],
                   check=True, timeout=20)
    sessions = []
    for i in range(2):
        env = xs.open_session("pages-share%d-" % i, ("1920x1080x24",))
        home = os.path.join(work, "home%d" % i)
        os.makedirs(home)
        env = dict(env, PAGES_HARNESS_SIGNAL_PORT=str(port),
                   PAGES_HARNESS_ROOM="r-share", PAGES_HARNESS_USER="u%d" % i,
                   PAGES_HARNESS_QUIET="1", PAGES_HARNESS_SCREEN="1",
                   PAGES_HARNESS_SIZE="1200x700", CORVALA_HOME=home,
                   NYX_VIRTUAL_AV="pattern=%d,tone=0" % (i + 1))
        sessions.append(env)
    env_a, env_b = sessions
    # The code's window under a window manager, as a user's would be.
    xs.start_window_manager(env_a)
    picture = xs.show_picture(env_a, code, SHARE_TITLE, (1300, 200))
    xs.check(picture.window is not None,
             "A shows the code in a window of its own (after %.1f s, its "
             "map asked for %d times; %s)"
             % (picture.seconds, picture.maps,
                "running" if picture.proc.poll() is None
                else "ended %s" % picture.proc.returncode))
    if picture.window is None:
        # What the display holds, for the kept logs.
        with open(os.path.join(work, "windows.log"), "w") as tree:
            tree.write(xs.out(["xwininfo", "-root", "-tree"], env_a))
        xs.out(["import", "-window", "root",
                os.path.join(work, "screen-a.png")], env_a, timeout=30)
    programs = [xs.Program(harness, env) for env in sessions]
    for i, program in enumerate(programs):
        ready = program.lines.expect("ready", 60)
        xs.check(ready is not None, "share host %d joined (%s)" % (i, ready))
    a, b = programs
    a.send("share window " + SHARE_TITLE)
    shared = a.lines.expect("shared-window", 20)
    xs.check(shared == "shared-window 0",
             "A shares the code's window from its page's items (%s)" % shared)
    screen = b.lines.expect("screen", 30)
    xs.check(screen is not None, "B hands A's window to its centre (%s)"
             % screen)
    b.send("centre")
    centre = b.lines.expect("centre", 10)
    xs.check(centre is not None, "B's centre view (%s)" % centre)
    text = ""
    if centre is not None:
        x, y, w, h = (int(v) for v in centre.split()[1:5])
        # A loaded machine renders later: shoot again until the code reads.
        end = time.monotonic() + 30
        attempt = 0
        while time.monotonic() < end:
            shot = os.path.join(work, "centre%d.png" % attempt)
            xs.out(["import", "-window", "root", shot], env_b, timeout=30)
            crop = shot + ".crop.png"
            xs.out(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                    "+repage", crop], env_b, timeout=30)
            text = xs.out(["zbarimg", "-q", "--raw", "-Sdisable",
                           "-Sqrcode.enable", crop], env_b, timeout=30).strip()
            if text == SHARE_TEXT:
                break
            attempt += 1
            time.sleep(1)
    xs.check(text == SHARE_TEXT, "zbarimg reads the code's text in B's "
             "centre (%r)" % text)
    marked = xs.wait_for(lambda: (lambda l: l if l and "u0" in l.split()[1:]
                                  else None)(
        (b.send("sharers") or True) and b.lines.expect("sharers", 10)), 15,
        0.5)
    xs.check(bool(marked) and "u1" not in (marked or "").split()[1:],
             "B's participants list marks A, and only A, as sharing (%s)"
             % marked)
    a.send("sharers")
    own = a.lines.expect("sharers", 10)
    xs.check(own is not None and "u0" in own.split()[1:],
             "A's own list marks A as sharing (%s)" % own)
    for program in programs:
        program.send("quit")
    for program in programs:
        xs.check_ends_cleanly(program.proc, 20)


MEETING_TEXT = "zq-harness-meeting-5183"
PRIVATE_TEXT = "zq-harness-private-6620"
CHAT_RECEIVER = "g8800456"


def chat_atspi(env, *args):
    helper = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                          "chat_atspi.py")
    try:
        return xs.out(["/usr/bin/python3", helper] + list(args),
                      xs.client_env(env), timeout=40).strip()
    except subprocess.TimeoutExpired:
        return "timed out"


def chat_rows(program):
    program.send("chat rows")
    rows = []
    while True:
        line = program.lines.expect("chat", 10)
        if line is None or line == "chat end":
            return rows
        rows.append(line[len("chat-row "):])


def chat_run(harness, port, work, fixtures):
    service_lines = []
    service, first = start_fixture(
        ["/usr/bin/python3", os.path.join(fixtures, "mx_service.py")],
        service_lines)
    fields = first.split()
    xs.check(len(fields) >= 2 and fields[0].isdigit(),
             "the IM service is up (%s)" % first.strip())
    if len(fields) < 2:
        return
    server = os.path.join(work, "server.xml")
    with open(server, "w") as f:
        f.write('<?xml version="1.0"?>\n<ServerAddr>\n  <Connector>\n'
                '    <server>\n      <host>127.0.0.1</host>\n'
                '      <port>%s</port>\n    </server>\n  </Connector>\n'
                '  <ca>%s</ca>\n</ServerAddr>\n' % (fields[0], fields[1]))
    programs = []
    envs = []
    for i, (user, room) in enumerate((("alice", "r-chat"), ("bob", "r-chat"),
                                      ("carol", "r-carol"))):
        if i < 2:
            env = xs.open_session("pages-chat%d-" % i, ("1280x800x24",))
        else:
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                       XDG_RUNTIME_DIR=os.path.join(work, "run%d" % i))
            os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        home = os.path.join(work, "home%d" % i)
        os.makedirs(home)
        env = dict(env, PAGES_HARNESS_SIGNAL_PORT=str(port),
                   PAGES_HARNESS_ROOM=room, PAGES_HARNESS_USER=user,
                   PAGES_HARNESS_QUIET="1", PAGES_HARNESS_CHAT="1",
                   PAGES_HARNESS_MX_SERVER=server,
                   PAGES_HARNESS_IM_RECEIVER=CHAT_RECEIVER,
                   PAGES_HARNESS_SIZE="900x600", CORVALA_HOME=home,
                   NYX_VIRTUAL_AV="pattern=%d,tone=0" % (i + 1))
        envs.append(env)
        if i < 2:
            programs.append(xs.Program(harness, env))
            continue
        # Offscreen: not through the sessions' xcb environment.
        with open(os.path.join(env["XDG_RUNTIME_DIR"], "program.log"),
                  "wb") as log:
            proc = xs.start([harness], env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=log)
        program = xs.Program.__new__(xs.Program)
        program.proc = proc
        program.lines = xs.Lines(proc.stdout)
        programs.append(program)
    for i, program in enumerate(programs):
        signed = program.lines.expect("im ", 30)
        xs.check(signed == "im 0", "chat host %d signs in (%s)" % (i, signed))
        ready = program.lines.expect("ready", 60)
        xs.check(ready is not None, "chat host %d joined (%s)" % (i, ready))
    a, b, c = programs
    a.send("chat open")
    opened = a.lines.expect("chat-window", 10)
    xs.check(opened is not None and opened != "chat-window none",
             "A opens its chat window (%s)" % opened)
    sent = chat_atspi(envs[0], "send", "pages_harness", MEETING_TEXT)
    xs.check(sent == "sent", "A types the message and presses Enter (%s)"
             % sent)
    arrived = b.lines.expect("im-received " + MEETING_TEXT, 20)
    xs.check(arrived is not None, "B's IM agent receives it")
    rows = xs.wait_for(lambda: (lambda r: r if MEETING_TEXT in r else None)(
        chat_rows(b)), 10, 0.3)
    xs.check(bool(rows), "B's chat list shows it (%s)" % rows)
    b.send("bubble")
    bubble = b.lines.expect("bubble", 10)
    xs.check(bubble == "bubble " + MEETING_TEXT,
             "B's bubble shows it (%s)" % bubble)
    c.send("im send bob " + PRIVATE_TEXT)
    answer = c.lines.expect("im-sent", 20)
    xs.check(answer == "im-sent 200", "C's private message goes out (%s)"
             % answer)
    private = b.lines.expect("im-received " + PRIVATE_TEXT, 20)
    xs.check(private is not None, "B's IM agent receives C's message")
    rows = chat_rows(b)
    xs.check(MEETING_TEXT in rows and PRIVATE_TEXT not in rows,
             "B's chat list keeps C's private message out (%s)" % rows)
    for program in programs:
        try:
            program.send("quit")
        except OSError:
            pass
    for program in programs:
        xs.check_ends_cleanly(program.proc, 20)
    texts = []
    for i, env in enumerate(envs):
        path = os.path.join(env["XDG_RUNTIME_DIR"], "program.log")
        if os.path.exists(path):
            shutil.copy(path, os.path.join(work, "chat%d-program.log" % i))
    for root, _, files in os.walk(work):
        for name in files:
            if name.endswith((".log", ".txt", ".trace")):
                with open(os.path.join(root, name), errors="replace") as f:
                    texts.append((os.path.join(root, name), f.read()))
    logged = [p for p, t in texts if MEETING_TEXT in t or PRIVATE_TEXT in t]
    client_logs = [p for p, t in texts if "/custom/" in p and t]
    xs.check(bool(client_logs) and not logged,
             "neither text is in any log (%d logs, %s)" % (len(texts),
                                                             logged))
    try:
        service.stdin.close()
    except OSError:
        pass


def keeping_logs(work, run, tails=False):
    """Runs |run|; then keeps the programs' logs in |work| when a check
    failed (printing the end of each program's log when |tails|), and
    removes |work| when none did."""
    try:
        run()
    finally:
        keep_logs(work)
        if xs.failures:
            print("the programs' logs are kept in %s" % work, flush=True)
            for name in sorted(os.listdir(work)) if tails else []:
                if name.endswith("program.log"):
                    with open(os.path.join(work, name),
                              errors="replace") as f:
                        print("--- %s (end)\n%s" % (name, f.read()[-3000:]),
                              flush=True)
        else:
            shutil.rmtree(work, ignore_errors=True)


def keep_logs(work):
    """The programs' logs into |work|, which outlives the sessions."""
    for n, runtime in enumerate(xs.runtimes):
        for name in ("program.log", "xvfb.log", "openbox.log",
                     "picture.log"):
            path = os.path.join(runtime, name)
            if os.path.exists(path):
                shutil.copy(path, os.path.join(work, "%d-%s" % (n, name)))


def finish():
    xs.stop_all()
    failed = len(xs.failures)
    print("%d passed, %d failed" % (CHECKS[0] - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
