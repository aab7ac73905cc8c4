#!/usr/bin/env python3
"""The main settings page's external-video preview on Xvfb against
GStreamer's test RTSP server with a user and password (basic
authentication): set_page_simple_xtest shows the page over a data root of
its own, the camera's address is typed in, its preview is switched on, and
a shot of the root (ImageMagick's import) shows the server's colour bars
in the preview's frame. tshark on the loopback sees the RTSP requests:
no request line carries the user or the password (the client answers the
camera's challenge in a header, nothing else). The address is typed into the
page's field; closing the page writes it sealed: the INI holds no clear password, and
python3-cryptography's AESGCM opens the sealed value with the data root's
key file. A second run with a wrong password brings the error box and no
preview.

Usage: set_page_simple_xcheck.py SET_PAGE_SIMPLE_XTEST FIXTURES_DIR"""

import base64
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "testing"))
import xvfb_session as xs  # noqa: E402

USER = "camuser"
PASSWORD = "Cam-Pw-7719"
CHECKS = [0]


def check(ok, what):
    CHECKS[0] += 1
    xs.check(ok, what)


def drain(pipe, sink):
    for line in iter(pipe.readline, b""):
        sink.append(line.decode(errors="replace"))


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


def run_page(program, env, home, address):
    os.makedirs(home, exist_ok=True)
    env = dict(env, CORVALA_HOME=home)
    page = xs.Program(program, env)
    ready = page.lines.expect("ready", 20)
    check(ready is not None, "the page is shown")
    page.send("address " + address)
    return page, env


def state(page):
    page.send("state")
    frame = page.lines.expect("frame ", 10)
    running = page.lines.expect("preview ", 10)
    boxes = page.lines.expect("boxes ", 10)
    return frame, running, boxes


def good_run(program, env, work, port):
    home = os.path.join(work, "good")
    address = "rtsp://%s:%s@127.0.0.1:%d/t" % (USER, PASSWORD, port)
    capture = os.path.join(work, "lo.pcapng")
    tshark = xs.start(["tshark", "-i", "lo", "-f", "tcp port %d" % port,
                       "-w", capture], os.environ.copy(),
                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    # tshark says "Capturing on" once the capture runs.
    said = []
    threading.Thread(target=drain, args=(tshark.stderr, said),
                     daemon=True).start()
    check(xs.wait_for(lambda: any("Capturing" in l for l in said), 20),
          "tshark captures the loopback")
    page, penv = run_page(program, env, home, address)
    page.send("preview")
    frame = page.lines.expect("frame ", 10)
    check(frame is not None, "the preview's frame is reported")
    x, y, w, h = [int(v) for v in frame.split()[1:5]] if frame else (0, 0, 0, 0)
    shot = os.path.join(work, "preview.png")
    seen = False
    end = time.monotonic() + 30
    while not seen and time.monotonic() < end:
        xs.out(["import", "-window", "root", shot], penv, timeout=30)
        seen = os.path.exists(shot) and shows_bars(shot, penv, x, y, w, h)
        if not seen:
            time.sleep(0.5)
    check(seen, "the preview shows the camera's colour bars")
    _, running, boxes = state(page)
    check(running == "preview 1", "the preview runs (%s)" % running)
    check(boxes is not None and boxes.startswith("boxes 0"),
          "no box (%s)" % boxes)
    page.send("close")
    check(page.lines.expect("closed", 10) is not None, "the page closes")
    page.send("quit")
    xs.check_ends_cleanly(page.proc)
    CHECKS[0] += 1
    time.sleep(1)
    tshark.terminate()
    tshark.wait(10)
    # The client's side of the RTSP connection, as tshark follows it.
    stream = subprocess.run(
        ["tshark", "-r", capture, "-q", "-z", "follow,tcp,ascii,0"],
        capture_output=True, text=True, timeout=60).stdout
    requests = re.findall(r"^[A-Z_]+ rtsp://\S* RTSP/1\.0$", stream, re.M)
    answers = re.findall(r"^Authorization: (.*)$", stream, re.M)
    check(any(r.startswith("DESCRIBE") for r in requests),
          "tshark sees the RTSP requests (%d)" % len(requests))
    check(all(USER not in r and PASSWORD not in r for r in requests),
          "no request line carries the user or password")
    expected = "Basic " + base64.b64encode(
        ("%s:%s" % (USER, PASSWORD)).encode()).decode()
    check(expected in [a.strip() for a in answers],
          "the challenge is answered in the Authorization header")

    with open(os.path.join(home, "custom", "setting.ini"), errors="replace") as f:
        ini = f.read()
    check(PASSWORD not in ini, "the INI holds no clear RTSP password")
    sealed = re.search(r'rtspDevAddr="?(sealed1:[A-Za-z0-9+/=]+)', ini)
    check(sealed is not None, "the address is stored sealed")
    if sealed:
        opened = subprocess.run(
            ["/usr/bin/python3", "-c",
             "import base64, sys\n"
             "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
             "key = open(sys.argv[1], 'rb').read()\n"
             "raw = base64.b64decode(sys.argv[2][8:], validate=True)\n"
             "sys.stdout.write(AESGCM(key).decrypt(raw[:12], raw[12:], None)"
             ".decode())\n",
             os.path.join(home, "keys", "client.key"), sealed.group(1)],
            capture_output=True, text=True, timeout=30)
        check(opened.returncode == 0 and opened.stdout == address,
              "AESGCM opens the sealed address (%s)" % opened.stderr.strip())


def wrong_password_run(program, env, work, port):
    home = os.path.join(work, "wrong")
    page, _ = run_page(program, env, home,
                       "rtsp://%s:wrong@127.0.0.1:%d/t" % (USER, port))
    page.send("preview")
    boxes = None
    end = time.monotonic() + 20
    while time.monotonic() < end:
        _, running, boxes = state(page)
        if boxes and not boxes.startswith("boxes 0"):
            break
        time.sleep(0.3)
    check(boxes is not None and not boxes.startswith("boxes 0"),
          "a wrong password brings the error box (%s)" % boxes)
    check(running == "preview 0", "and no preview (%s)" % running)
    page.send("quit")
    xs.check_ends_cleanly(page.proc)
    CHECKS[0] += 1


def main():
    program, fixtures = sys.argv[1:3]
    work = tempfile.mkdtemp(prefix="set-simple-xcheck-")
    try:
        rtsp = xs.start(["/usr/bin/python3",
                         os.path.join(fixtures, "rtsp_server.py"), "--user",
                         USER, "--password", PASSWORD, "--mount", "/t"],
                        os.environ.copy(), stdin=subprocess.PIPE,
                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        first = rtsp.stdout.readline().decode()
        port = int(first.strip() or 0)
        check(port > 0, "the RTSP server is up")
        env = xs.open_session("set-simple-x-")
        good_run(program, env, work, port)
        wrong_password_run(program, env, work, port)
    finally:
        xs.stop_all()
    failed = len(xs.failures)
    print("%d passed, %d failed" % (CHECKS[0] - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
