#!/usr/bin/python3
"""The run of lobby_join_benchmark (which starts it): the services of a
meeting on 127.0.0.1 (meeting_run), a headless participant "carol" in the
demo meeting with camera pattern 7, and a staged Corvala under Xvfb.

  lobby_join_bench.py PROGRAM_FOLDER LIBRARY MEDIA_SERVER FIXTURES PDU
                      BENCHMARK REPETITIONS

Each repetition, in the same run and on the same display:
  reference  BENCHMARK --reference: the engine alone through its C library
             (init, join, subscribe to carol's camera, first frame drawn in
             a render on a window of the display), as user "bob";
  start-up   Corvala started to its first window mapped (polled with
             xdotool search every few ms; the time `xdotool search --sync`
             took is reported beside it);
  join       signed in as "alice" (dogtail), the join page's number typed,
             from the click on its join button (lobby_join_atspi.py, one
             long-lived process) to the first screen grab in which the
             meeting's main view shows the remote camera's pattern: the
             root window is grabbed with XGetImage as fast as it goes and
             the grabs are read afterwards.
Prints each repetition and the medians: join against the reference's
span from its join call to the first frame (the client's engine starts
at sign-in, before the click; target 1.3 times), the time the room window
maps, and start-up (target 1.5 s).
"""

import os
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "testing"))
import meeting_run as mr  # noqa: E402
import xvfb_session as xs  # noqa: E402
from remote_view import Grabber, shows_remote_video  # noqa: E402

(PROGRAM_FOLDER, LIBRARY, MEDIA_SERVER, FIXTURES, PDU, BENCHMARK,
 REPETITIONS) = sys.argv[1:8]
ATSPI = os.path.join(HERE, "lobby_join_atspi.py")
MEETING = "8800123"
HOST = ("carol", "Carol", 7, 440)
CLIENT = ("alice", "alice1234", "Alice")


def first_frame(grabber, timeout):
    """Waits until the newest grab shows the remote camera, stops the
    grabber and gives the time of the first grab that shows it, or
    None."""
    end = time.monotonic() + timeout
    found = False
    while time.monotonic() < end and not found:
        time.sleep(0.1)
        if grabber.frames:
            found = shows_remote_video(grabber.frames[-1][1])
    grabber.stop()
    if not found:
        return None
    for t, small in grabber.frames:
        if shows_remote_video(small):
            return t
    return None


def reference(env, url, folder):
    """The engine-only join: [init, join, subscribe, frame] in ms."""
    r = subprocess.run([BENCHMARK, "--reference", url, MEETING, "bob",
                        HOST[0]],
                       env=dict(env, NYX_VIRTUAL_AV="pattern=9,tone=660,"
                                "speaker=%s/reference.wav" % folder),
                       capture_output=True, text=True, timeout=90)
    for line in r.stdout.splitlines():
        if line.startswith("reference "):
            return [float(v) for v in line.split()[1:5]]
    print("reference: %s %s" % (r.stdout.strip(), r.stderr[-400:]),
          flush=True)
    return None


def start_up(client):
    """Starts Corvala; (ms to its first window by polling, ms `xdotool
    search --sync` took, the window's name)."""
    log = open(client.log_path, "ab")
    t0 = time.monotonic()
    client.proc = xs.start([client.run.program], client.penv, stdout=log,
                           stderr=log)
    sync = subprocess.Popen(["xdotool", "search", "--sync", "--onlyvisible",
                             "--pid", str(client.proc.pid)], env=client.env,
                            stdout=subprocess.PIPE, text=True)
    polled = None
    while time.monotonic() - t0 < 30:
        if client.windows():
            polled = (time.monotonic() - t0) * 1000
            break
        time.sleep(0.002)
    try:
        window = sync.communicate(timeout=30)[0].split()
    except subprocess.TimeoutExpired:
        sync.kill()
        window = []
    synced = (time.monotonic() - t0) * 1000
    name = xs.out(["xdotool", "getwindowname", window[0]],
                  client.env).strip() if window else ""
    return polled, synced, name


def join(client):
    """Signed in, from the join button's click to the first grab holding
    the host's number: ms, or None."""
    hands = subprocess.Popen(["/usr/bin/python3", ATSPI],
                             env=xs.client_env(client.env),
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True)
    out = mr.Stream(hands.stdout)
    try:
        hands.stdin.write("open\n")
        hands.stdin.flush()
        if out.expect(lambda l: l.startswith(("opened", "error")),
                      30) != "opened":
            print("the join page does not open", flush=True)
            return None
        grabber = Grabber(client.env["DISPLAY"])
        # When the room window maps: the split of the join's time.
        mapped = []

        def watch():
            end = time.monotonic() + 40
            while not mapped and time.monotonic() < end:
                if xs.out(["xdotool", "search", "--onlyvisible", "--name",
                           "会议号.*" + MEETING], client.env).split():
                    mapped.append(time.monotonic())
                time.sleep(0.002)
        watcher = threading.Thread(target=watch, daemon=True)
        time.sleep(0.2)
        hands.stdin.write("join %s\n" % MEETING)
        hands.stdin.flush()
        watcher.start()
        click = out.expect(lambda l: l.startswith(("click", "error")), 30)
        if not click or not click.startswith("click"):
            grabber.stop()
            print("no click: %s" % click, flush=True)
            return None
        t = first_frame(grabber, 40)
        watcher.join(5)
        if t is None:
            print("no remote picture within 40 s", flush=True)
            return None
        clicked = float(click.split()[1])
        return ((t - clicked) * 1000, grabber.interval_ms(),
                (mapped[0] - clicked) * 1000 if mapped else float("nan"))
    finally:
        hands.stdin.write("quit\n")
        hands.stdin.flush()
        try:
            hands.wait(10)
        except subprocess.TimeoutExpired:
            hands.kill()


def main():
    run = mr.Run(PROGRAM_FOLDER, LIBRARY, MEDIA_SERVER, FIXTURES, PDU,
                 prefix="lobby-join-bench-")
    try:
        services = run.services(owner="demo")
        os.environ["SSL_CERT_FILE"] = services.ca
        host = run.participant(HOST[0], HOST[1], HOST[2], HOST[3], MEETING)
        xs.check(host.expect("joined", 40) == "joined 0",
                 "the headless participant joins the meeting")
        client = run.client("a", 3, 1000)
        refs, joins, starts, syncs, maps = [], [], [], [], []
        for i in range(int(REPETITIONS)):
            ref = reference(client.penv, services.url, run.work)
            polled, synced, name = start_up(client)
            signed = polled is not None and client.sign_in(*CLIENT)
            joined = join(client) if signed else None
            client.quit()
            print("run %d: reference init %s join %s subscribe %s frame %s |"
                  " start-up %s ms (--sync %.0f, %r) | join click to frame"
                  " %s" % (i, *(ref or ["-"] * 4), polled and round(polled),
                           synced, name,
                           joined and "%.0f ms (room window mapped at %.0f; a grab every %.1f ms)" % (joined[0], joined[2], joined[1])),
                  flush=True)
            if ref:
                refs.append(ref)
            if polled is not None:
                starts.append(polled)
                syncs.append(synced)
            if joined:
                joins.append(joined[0])
                maps.append(joined[2])
            time.sleep(1)
        if refs and joins:
            ref_frame = statistics.median(r[3] for r in refs)
            ref_join = statistics.median(r[3] - r[0] for r in refs)
            median = statistics.median(joins)
            print("reference (engine through the C API): join call to first"
                  " frame median %.0f ms (joined after %.0f, subscribe to"
                  " frame %.0f; init %.0f before, init to frame %.0f)"
                  % (ref_join, statistics.median(r[1] - r[0] for r in refs),
                     statistics.median(r[3] - r[2] for r in refs),
                     statistics.median(r[0] for r in refs), ref_frame))
            print("join click to first remote frame: median %.0f ms over %d"
                  " (room window mapped at %.0f); %.2f times the reference's"
                  " join to first frame (target 1.3; %.2f times its init to"
                  " first frame)"
                  % (median, len(joins), statistics.median(maps),
                     median / ref_join, median / ref_frame))
        if starts:
            print("start-up to the login window mapped: median %.0f ms"
                  " (xdotool search --sync: %.0f ms) over %d (target 1500)"
                  % (statistics.median(starts), statistics.median(syncs),
                     len(starts)), flush=True)
        xs.check(bool(refs and joins and starts), "the run measured")
    finally:
        code = run.finish()
    return code


if __name__ == "__main__":
    sys.exit(main())
