#!/usr/bin/python3
"""Two signed-in clients and a reserved meeting: two staged Corvala (each on
a display, buses and data root of its own) against the services of
client/testing/meeting_run.py, driven through the accessibility bus.

  reserve_meeting_xcheck.py PROGRAM_FOLDER LIBRARY MEDIA_SERVER FIXTURES PDU

A (alice) reserves a meeting on the reserve page with B (bob), picked by
search in the address book, as invitee; mx_service.py records a reserved
create request (kind 1) for 16 participants whose agenda is the compact
JSON of three empty items, byte for byte as Python's json.dumps writes it,
and then the invitation of bob. B's "未开始" tab shows the meeting after a
refresh; its detail page lists both members and offers B no cancel. A opens
it from its own list and cancels it on the detail page ("取消会议成功！"):
B's list empties; A's join page hears the service's cancelled-meeting
notice and takes it for no invitation. A starts a meeting with B picked: B's "进行中" tab shows
it within its 10 s refresh. Nothing crashes and no client writes a
password, an app token or the room token.

Prints "ok ..." or "FAIL ..." per check; the programs' logs are kept in a
folder named at the end when a check failed.
"""

import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "testing"))
import meeting_run as mr  # noqa: E402
import xvfb_session as xs  # noqa: E402

ATSPI = os.path.join(HERE, "reserve_meeting_atspi.py")
A = ("alice", "alice1234", "Alice")
B = ("bob", "bob1234", "Bob")
TOPIC = A[2] + "的会议"
# The agenda of three empty items, as the conference service reads it.
AGENDA = json.dumps({"topics": [{"haveDone": "0", "topic": ""}] * 3},
                    separators=(",", ":"))
# The list's refresh period, and what polling the bridge adds to it.
REFRESH_S = 10
POLL_SLACK_S = 1.5


def last_line(text):
    lines = text.strip().splitlines()
    return lines[-1] if lines else ""


def verb(client, *args, timeout=60):
    """Runs one verb of reserve_meeting_atspi.py in |client|'s session:
    (exit code, output, error output)."""
    r = subprocess.run(["/usr/bin/python3", ATSPI] + list(args),
                       env=xs.client_env(client.env), capture_output=True,
                       text=True, timeout=timeout)
    return r.returncode, r.stdout, r.stderr


def items(client):
    """(name, description) of every showing list and tree row; None when
    the client could not be asked (it is gone)."""
    if client.proc.poll() is not None:
        return None
    code, out, _ = verb(client, "items")
    if code != 0 or "items end" not in out:
        return None
    return [tuple((l[len("item "):].split("\t") + [""])[:2])
            for l in out.splitlines() if l.startswith("item ")]


def meeting_rows(client, conf_id=None):
    """The showing meeting rows of |client| (topic TOPIC), as their
    conference ids; of |conf_id| only when given. None when the client
    could not be asked."""
    found = items(client)
    if found is None:
        return None
    return [d for n, d in found if n == TOPIC and d and
            (conf_id is None or d == conf_id)]


def requests(services, op):
    """The requests mx_service.py recorded for |op|."""
    services.mx_proc.stdin.write(json.dumps({"requests": True, "op": op}) +
                                 "\n")
    services.mx_proc.stdin.flush()
    line = services.mx.expect(lambda l: l.startswith('{"requests"'), 10)
    services.mx.expect(lambda l: l.strip() == "ok", 10)
    return json.loads(line)["requests"] if line else []


def wait_requests(services, op, user, count, timeout=20):
    """The |op| requests of |user| once there are |count|, else those
    there are."""
    found = []
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = [r for r in requests(services, op) if r["user"] == user]
        if len(found) >= count:
            break
        time.sleep(0.2)
    return found


def pick(client, person):
    """Searches |person| in the showing picker and clicks the result."""
    code, _, err = verb(client, "search", person)
    xs.check(code == 0, "%s searches %s in the address book: %s"
             % (client.name, person, err[-300:]))
    code, _, err = verb(client, "click", person)
    xs.check(code == 0, "%s clicks %s's row: %s"
             % (client.name, person, err[-300:]))
    picked = xs.wait_for(lambda: (person, "picked") in (items(client) or []),
                         10)
    xs.check(bool(picked), "%s's row reads picked on %s's picker (%s)"
             % (person, client.name, items(client)))


def tab(client, name):
    """Clicks the meeting lists' tab |name| (a check box to the bridge)."""
    code, _, err = verb(client, "clickbutton", name)
    xs.check(code == 0, "%s clicks its %s tab: %s"
             % (client.name, name, err[-300:]))


def detail_shows(client):
    return verb(client, "button", "返回")[1].strip() == "button 1"


def open_detail(client, conf_id):
    """Clicks the meeting's row until its detail page shows: the lists'
    10 s refresh rebuilds the rows, and a click on a row being replaced
    goes nowhere."""
    opened, err = False, ""
    for _ in range(3):
        code, out, err = verb(client, "click", TOPIC, conf_id)
        opened = xs.wait_for(lambda: detail_shows(client), 5)
        if opened:
            break
        err = (out + err)[-300:]
    xs.check(bool(opened), "%s opens meeting %s's detail page: %s"
             % (client.name, conf_id, "" if opened else err))
    return bool(opened)


def reserve(run, services, a, b):
    # The page's default start is the next whole minute, which it refuses
    # once passed: the reservation goes out in the first half of a minute.
    while time.localtime().tm_sec >= 30:
        time.sleep(0.5)
    a.press("预约会议", "A opens the reserve page")
    pick(a, B[2])
    code, out, err = verb(a, "hear", "预约会议", "预约会议成功", "15")
    xs.check(code == 0, "A sends the reservation and its page says it is "
             "made: %s" % (last_line(out) or err[-300:]))
    creates = wait_requests(services, "CreateConference", A[0], 1)
    xs.check(len(creates) == 1, "mx_service records one create request of A "
             "(%d)" % len(creates))
    if not creates:
        return None
    args = creates[0]["args"]
    xs.check(args[18] == 1, "the create request is of a reserved meeting "
             "(kind %r)" % args[18])
    xs.check(args[4] == 16, "it asks for 16 participants (%r)" % args[4])
    xs.check(args[19] == AGENDA, "its agenda is Python's compact JSON of three "
             "empty items (%r)" % args[19])
    invites = wait_requests(services, "ConferenceInviteMember", A[0], 1)
    xs.check(len(invites) == 1 and invites[0]["args"][3] == 0,
             "then A invites B to it, without calling (%s)"
             % [i["args"][2:] for i in invites])

    tab(b, "未开始")
    rows = xs.wait_for(lambda: meeting_rows(b), REFRESH_S + 5)
    xs.check(bool(rows), "B's not-started list shows A's meeting (%s)"
             % items(b))
    if not rows:
        return None
    conf_id = rows[0]
    if not open_detail(b, conf_id):
        return None
    code, out, err = verb(b, "described", "(%s\n%s|%s\n%s)" % (
        A[2], B[2], B[2], A[2]))
    xs.check(code == 0, "B's detail page lists both members: %r"
             % (out[out.find("described"):].strip() or err[-300:]))
    code, out, _ = verb(b, "button", "取消会议")
    xs.check(out.strip() == "button 0", "B is offered no cancel (%s)"
             % out.strip())
    b.press("返回", "B goes back to its lists")
    return conf_id


def cancel(services, a, b, conf_id):
    tab(a, "未开始")
    xs.check(bool(xs.wait_for(lambda: meeting_rows(a, conf_id),
                              REFRESH_S + 5)),
             "A's not-started list shows the meeting (%s)" % items(a))
    if not open_detail(a, conf_id):
        return
    looked_up = lambda: [r for r in requests(services, "GetConferenceInfo")
                         if r["user"] == A[0] and r["args"][:1] == [conf_id]]
    before = len(looked_up())
    code, out, err = verb(a, "hear", "取消会议", "取消会议成功！", "15")
    xs.check(code == 0, "A presses 取消会议 on the detail page and its page "
             "says 取消会议成功！: %s" % (last_line(out) or err[-300:]))
    deletes = wait_requests(services, "DeleteConference", A[0], 1)
    xs.check([d["args"][:2] for d in deletes] == [[conf_id, "cancel"]],
             "mx_service records A's delete of the meeting (%s)"
             % [d["args"] for d in deletes])
    gone = xs.wait_for(lambda: meeting_rows(b, conf_id) == [],
                       REFRESH_S + 5)
    xs.check(bool(gone), "B's not-started list empties (%s)" % items(b))
    # The service tells the meeting's members that it ended: A's join page
    # hears the notice (type 6, its third number not 0) and takes it for
    # no invitation, so it looks nothing up about the meeting (by now a
    # look-up would long have reached the service).
    heard = xs.wait_for(lambda: [n for n, data in a.logs()
                                 if b"type: 6" in data], 15)
    xs.check(bool(heard), "A's join page hears the cancelled-meeting notice")
    after = len(looked_up())
    xs.check(after == before, "A takes the notice for no invitation: no "
             "look-up of the meeting (%d before the cancel, %d after)"
             % (before, after))


def start(services, a, b, reserved):
    tab(b, "进行中")
    a.press("创建会议", "A opens the quick-meeting page")
    pick(a, B[2])
    a.press("开始会议", "A starts the meeting")
    invites = wait_requests(services, "ConferenceInviteMember", A[0], 2, 60)
    xs.check(len(invites) == 2, "A's client invites B once it is in its "
             "meeting (%d invitations)" % len(invites))
    if len(invites) < 2:
        return
    invited_at = time.monotonic()
    conf_id = invites[1]["args"][0]
    xs.check(conf_id != reserved, "a new meeting (%s)" % conf_id)
    xs.check(bool(xs.wait_for(lambda: a.room_window(conf_id), 30)),
             "A is in its meeting's window")
    shown = xs.wait_for(lambda: meeting_rows(b, conf_id),
                        REFRESH_S + POLL_SLACK_S)
    took = time.monotonic() - invited_at
    xs.check(bool(shown) and took <= REFRESH_S + POLL_SLACK_S,
             "B's in-progress list shows it %.1f s after the invitation "
             "(%s)" % (took, items(b)))


def main():
    missing = mr.missing_tools()
    if missing:
        print("FAIL the tools %s are missing" % " ".join(missing))
        return 1
    run = mr.Run(*sys.argv[1:6], prefix="reserve-meeting-")
    try:
        services = run.services(owner="demo")
        a = run.client("a", pattern=3, tone=1000)
        b = run.client("b", pattern=5, tone=700)
        signed = True
        for c, who in ((a, A), (b, B)):
            # A desktop's UTF-8 locale: meeting names travel in it.
            c.penv["LANG"] = "C.UTF-8"
            c.start()
            signed = signed and c.sign_in(*who)
        conf_id = reserve(run, services, a, b) if signed else None
        if conf_id:
            cancel(services, a, b, conf_id)
            start(services, a, b, conf_id)
        for c in (a, b):
            alive = c.proc.poll() is None
            code = c.quit()
            xs.check(alive and code in (0, -15), "%s ran to the end without a "
                     "crash (%s)" % (c.name, code))
            found = c.leaks(services.secrets())
            xs.check(not found, "%s wrote no secret: %s" % (c.name, found))
    finally:
        status = run.finish()
    return status


if __name__ == "__main__":
    sys.exit(main())
