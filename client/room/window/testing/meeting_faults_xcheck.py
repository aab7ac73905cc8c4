#!/usr/bin/python3
"""A meeting that outlives its servers: the staged client joins a headless
participant's room as a guest, on Xvfb with its own buses, against the
fake meeting service (rest_service.py), the IM service (mx_service.py) and
the room server (signal_server.py, a free room through the test media
server), all on 127.0.0.1. Then the room server's link is cut for five
seconds (every connection reset, connects refused), and later the media
server is killed and started again on its port with nothing of the
meeting left (the room server asks its members to join again).

  meeting_faults_xcheck.py PROGRAM_FOLDER LIBRARY MEDIA_SERVER FIXTURES PDU

On the whole-program harness, client/testing/meeting_run.py.

The host is meeting_participant.py over the C library LIBRARY (camera
pattern 7, tone 440 Hz); `Corvala id=ROOM name=guest isOpenVideo=true
isOpenAudio=true` takes the client's own join road with its own virtual
devices (pattern 3, tone 1000 Hz). Checked before the faults and after
each, the program never restarted: zbarimg reads the host's camera in an
import of the client's room window with frame numbers newer than any
shown before the fault (the picture moves again, not a frozen last
frame), the participants list (dogtail) shows both once, and the client's
speaker holds the host's tone; at the end nothing crashed.

Prints "ok ..." or "FAIL ..." per check; the programs' logs are kept in
a folder named at the end when a check failed.
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "testing"))
import meeting_run as mr  # noqa: E402
import xvfb_session as xs  # noqa: E402

ROOM = "8800123"
HOST = ("demo", "Host Pat", 7, 440)
GUEST_NAME = "guest"
GUEST = (3, 1000)
TEXTS = mr.TEXTS


labels = mr.participant_rows


def both_once(rows):
    return (len([r for r in rows if r.startswith(HOST[1])]) == 1 and
            len([r for r in rows if r.startswith(GUEST_NAME)]) == 1)


def newest_frame(client, window, after, timeout):
    """Shoots the room window until the host's camera shows a frame
    numbered above |after|; the newest number read (or None) and how long
    it took."""
    start = time.monotonic()
    while time.monotonic() < start + timeout:
        frames = mr.camera_frames(mr.symbols_in_window(client, window()),
                                  HOST[2])
        if frames and frames[-1] > after:
            return frames[-1], time.monotonic() - start
        time.sleep(0.3)
    return None, time.monotonic() - start


def shows_the_meeting(client, window, after, what, timeout=60):
    """The host's moving picture and both rows are shown again; the newest
    frame number read."""
    frame, took = newest_frame(client, window, after, timeout)
    xs.check(frame is not None,
             "%s: the room window shows the host's camera, frame %s after "
             "frame %s (%.1f s)" % (what, frame, after, took))
    rows = xs.wait_for(lambda: (lambda r: r if both_once(r) else None)(
        labels(client)), 30) or labels(client)
    xs.check(both_once(rows) and len(rows) == 2,
             "%s: the participants list shows both once (%s)" % (what, rows))
    return frame if frame is not None else after


def hears_host(client, what):
    """The client's speaker holds the host's tone."""
    ok, want, mine = False, 0.0, 0.0
    for _ in range(10):
        ok, want, mine = mr.hears(client.speaker, HOST[3], GUEST[1])
        if ok:
            break
        time.sleep(1)
    xs.check(ok, "%s: the client's speaker plays the host's %d Hz (power "
             "%.3g, own %.3g)" % (what, HOST[3], want, mine))


def meeting(run):
    services = run.services(owner=HOST[0], tls=False)
    # The open reply's keep-alive time-out is each engine's re-join window.
    services.signal_command({"cmd": "script", "replies": [
        {"result": 0, "timeout": 30000}]})
    host = run.participant(HOST[0], HOST[1], HOST[2], HOST[3], ROOM)
    xs.check(host.expect("joined", 40) == "joined 0",
             "the headless participant opens the room")
    client = run.client("client", GUEST[0], GUEST[1], screen="1920x900x24",
                        window_manager=True)
    program = client.start("id=" + ROOM, "name=" + GUEST_NAME,
                           "isOpenVideo=true", "isOpenAudio=true")
    joined = host.expect("user-join", 60)
    xs.check(joined is not None, "the client joins the room (%s)" % joined)
    if joined is None:
        return client
    first = xs.wait_for(lambda: client.room_window(ROOM), 30)
    xs.check(first is not None, "the client shows its room window")

    def window():
        return client.room_window(ROOM) or first

    # Maximised, the centre view has about its pictures' shape (a small
    # frame's view crops their sides, the barcode with them).
    client.press("最大化会议窗口", "the frame's maximise button is pressed")

    client.press(TEXTS["nyx3.meeting.user"],
                 "the participants button opens the list")
    frame = shows_the_meeting(client, window, -1, "at first")
    hears_host(client, "at first")

    # The room server's link, cut for five seconds.
    services.signal_command({"cmd": "cut", "ms": 5000})
    xs.check(services.signal.expect(lambda l: '"cut_over"' in l, 20)
             is not None, "the room server's link is back after 5 s")
    frame = shows_the_meeting(client, window, frame,
                              "after the room server's cut")
    hears_host(client, "after the room server's cut")

    # The media server, killed and started again with nothing of the
    # meeting; the room server asks both to join again.
    services.signal_command({"cmd": "media_restart", "rejoin": True})
    xs.check(services.signal.expect(lambda l: '"media_server"' in l, 20)
             is not None, "the media server is up again")
    frame = shows_the_meeting(client, window, frame,
                              "after the media server's restart")
    hears_host(client, "after the media server's restart")
    xs.check(program.poll() is None,
             "the program ran on through both faults (%s)" % program.poll())
    host.send("leave")
    host.expect("left", 30)
    return client


def main():
    missing = mr.missing_tools()
    if missing:
        print("FAIL the tools %s are missing" % missing)
        return 1
    run = mr.Run(*sys.argv[1:6], prefix="meeting-faults-")
    try:
        client = meeting(run)
        code = client.quit(15)
        xs.check(code in (0, -15),
                 "the program ends without a crash (%s)" % code)
    finally:
        status = run.finish()
    return status


if __name__ == "__main__":
    sys.exit(main())
