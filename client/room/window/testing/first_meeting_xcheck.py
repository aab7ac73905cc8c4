#!/usr/bin/python3
"""The first real meeting: the staged client joins a headless participant's
room as a guest, on Xvfb with its own buses, against the fake meeting
service and account platform (rest_service.py), the IM service
(mx_service.py) and the room server (signal_server.py, a free room through
the test media server), all on 127.0.0.1.

  first_meeting_xcheck.py PROGRAM_FOLDER LIBRARY MEDIA_SERVER FIXTURES PDU

On the whole-program harness, client/testing/meeting_run.py.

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
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "testing"))
import meeting_run as mr  # noqa: E402
import xvfb_session as xs  # noqa: E402

# The demo meeting of demo_data.json (conference id = room id), whose host
# account the headless participant joins as.
ROOM = "8800123"
HOST = ("demo", "Host Pat", 7, 440)
FORGER = ("pforge", "Forger", 9, 0)
GUEST_NAME = "guest"
GUEST = (3, 1000)
TEXTS = mr.TEXTS


labels = mr.participant_rows


def host_row(rows, name):
    return [r for r in rows if r.startswith(name)]


def once_each(rows, *names):
    """Whether the list shows exactly one row of each of |names|."""
    return all(len(host_row(rows, n)) == 1 for n in names)


def marked(rows, name):
    mark = "(%s)" % TEXTS["nyx3.meeting.host"]
    return any(r.startswith(name) and mark in r for r in rows)


def meeting(run):
    services = run.services(owner=HOST[0], tls=False)
    host = run.participant(HOST[0], HOST[1], HOST[2], HOST[3], ROOM)
    xs.check(host.expect("joined", 40) == "joined 0",
             "the headless participant opens the room")
    host.send("appdata meeting_host " + HOST[0])

    # The user maximises the meeting: the centre view then has about its
    # pictures' shape, where a small frame's view crops their sides.
    client = run.client("client", GUEST[0], GUEST[1], screen="1920x900x24",
                        window_manager=True)
    program = client.start("id=" + ROOM, "name=" + GUEST_NAME,
                           "isOpenVideo=true", "isOpenAudio=true")
    joined = host.expect("user-join", 60)
    xs.check(joined is not None, "the client joins the room (%s)" % joined)
    if joined is None:
        return client
    guest_id = joined.split()[1]
    guest_account = guest_id.split("@")[0]
    # Said again for the newcomer: the room keeps no application data.
    host.send("appdata meeting_host " + HOST[0])

    window = xs.wait_for(lambda: client.room_window(ROOM), 30)
    xs.check(window is not None, "the client shows its room window")
    client.press("最大化会议窗口", "the frame's maximise button is pressed")
    seen = client.wait_numbers(lambda: client.room_window(ROOM) or window,
                               HOST[2])
    xs.check(HOST[2] in seen, "zbarimg reads the participant's number %d "
             "in the room window (%s)" % (HOST[2], sorted(seen)))

    client.press(TEXTS["nyx3.meeting.user"],
                 "the participants button opens the list")
    rows = xs.wait_for(lambda: (lambda r: r if once_each(r, HOST[1],
                                                         GUEST_NAME) and
                                marked(r, HOST[1]) else None)(labels(client)),
                       20) or labels(client)
    xs.check(once_each(rows, HOST[1], GUEST_NAME) and len(rows) == 2,
             "the participants list shows both (%s)" % rows)
    xs.check(marked(rows, HOST[1]) and not marked(rows, GUEST_NAME),
             "the host mark is on the participant")

    forger = run.participant(FORGER[0], FORGER[1], FORGER[2], FORGER[3], ROOM)
    xs.check(forger.expect("joined", 40) == "joined 0",
             "a second participant joins")
    forger.send("appdata meeting_host " + FORGER[0])
    # Its next write passes: what went before it reached whom it could.
    forger.send("appdata topic after-forgery")
    xs.check(host.expect("appdata topic", 20) is not None,
             "the second participant's plain data reaches the host")
    dropped = services.signal.objects('"role_key_dropped"')
    xs.check(any(d["user_id"] == FORGER[0] and d["key"] == "meeting_host"
                 for d in dropped),
             "the room server drops the forged meeting_host (%s)" % dropped)
    xs.check(not [l for l in host.heard("appdata meeting_host")
                  if FORGER[0] in l],
             "the host never hears the forged meeting_host")
    rows = xs.wait_for(lambda: (lambda r: r if once_each(r, FORGER[1])
                                else None)(labels(client)), 20) or \
        labels(client)
    xs.check(once_each(rows, HOST[1], GUEST_NAME, FORGER[1]) and
             marked(rows, HOST[1]) and not marked(rows, FORGER[1]) and
             not marked(rows, GUEST_NAME),
             "the mark stays on the host after the forgery (%s)" % rows)

    host.send("appdata meeting_host " + guest_account)
    rows = xs.wait_for(lambda: (lambda r: r if marked(r, GUEST_NAME)
                                else None)(labels(client)), 20) or \
        labels(client)
    xs.check(marked(rows, GUEST_NAME) and not marked(rows, HOST[1]) and
             not marked(rows, FORGER[1]),
             "the host names the client host and the mark moves (%s)" % rows)

    # Each hears the other: a few seconds of sound in both speaker files.
    time.sleep(4)
    for name, wav, other, own in (("client", client.speaker, HOST[3],
                                   GUEST[1]),
                                  ("participant", host.speaker, GUEST[1],
                                   HOST[3])):
        ok, want, mine = mr.hears(wav, other, own)
        xs.check(ok, "the %s's speaker plays the other's %d Hz (power %.3g, "
                 "own %d Hz %.3g)" % (name, other, want, own, mine))

    forger.send("leave")
    forger.expect("left", 30)
    host.send("leave")
    xs.check(host.expect("left", 30) is not None, "the participant leaves")
    gone = None
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        gone = client.numbers(window)
        if HOST[2] not in gone:
            break
        time.sleep(0.5)
    xs.check(gone is not None and HOST[2] not in gone,
             "the participant's view goes (%s)" % sorted(gone or []))
    rows = xs.wait_for(lambda: (lambda r: r if not host_row(r, HOST[1])
                                else None)(labels(client)), 20)
    xs.check(rows is not None and once_each(rows, GUEST_NAME),
             "the participant's row goes (%s)" % rows)

    # The frame's own window: what stays mapped after it is not it.
    frame = client.room_window(ROOM) or window
    client.press(TEXTS["nyx3.meeting.leave"], "room_exit is pressed")
    # The host is asked whether it leaves or ends the meeting: it leaves.
    code, out, err = client.access("answer", "离开会议")
    xs.check(code == 0, "the leave dialog's leave is pressed: %s"
             % err[-300:])
    xs.check(bool(xs.wait_for(lambda: frame not in client.windows(), 30)),
             "the meeting window goes")
    log = os.path.join(client.home, "custom", "logs")
    xs.check(bool(xs.wait_for(lambda: any(
        b"uinitEngin e" in open(os.path.join(log, f), "rb").read()
        for f in os.listdir(log) if f.endswith(".txt")), 30)),
             "the guest's engine is released")
    xs.check(program.poll() is None, "the program lives on after the "
             "meeting (%s)" % program.poll())
    return client


def main():
    missing = mr.missing_tools()
    if missing:
        print("FAIL the tools %s are missing" % missing)
        return 1
    run = mr.Run(*sys.argv[1:6], prefix="first-meeting-")
    try:
        client = meeting(run)
        code = client.quit(15)
        # Ended by the terminate above, not by a fault of its own.
        xs.check(code in (0, -15),
                 "the program ends without a crash (%s)" % code)
        found = client.leaks(run.running_services.secrets() +
                             ["participant-token"])
        xs.check(not found, "no token is in what the client wrote: %s"
                 % found)
    finally:
        status = run.finish()
    return status


if __name__ == "__main__":
    sys.exit(main())
