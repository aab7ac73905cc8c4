#!/usr/bin/python3
"""Joining meetings by number, the whole program: staged Corvala clients on
Xvfb, each with its own display, buses, data root and virtual devices,
against the fake meeting service and account platform (rest_service.py),
the conference service (mx_service.py) and the room server
(signal_server.py, free rooms through the test media server), all on
127.0.0.1, through the harness client/testing/meeting_run.py.

  join_by_number_xcheck.py PROGRAM_FOLDER LIBRARY MEDIA_SERVER FIXTURES PDU

The demo meeting's host is a headless participant (the C library, camera
pattern 7, tone 440 Hz). Checked, in order:
  - alice signs in, opens the join page from the main window, types the
    number and presses "加入会议" (the page shows no name field to a member:
    it joins under its account's name); the room frame shows and zbarimg
    reads the host's number in it;
  - a guest (launch parameters, no session: the quick-join page) joins the
    password room: the password dialog asks, a wrong password is refused
    by the service (the query's MD5 checked with hashlib.md5) and answered
    "密码错误", the right one lets it into the room; it leaves, and on the
    quick-join page shown again types the demo meeting's number and its
    name, and its room frame shows;
  - carol starts a meeting with bob picked on the quick-meeting page: the
    invitation pops up on bob's client and its "取消" reaches mx_service.py
    as a refusal of the meeting with 107603; carol invites him again from
    her room's invitation page, his "确定" joins the conference and his
    room frame of it shows;
  - no password, MD5, token or session id is in anything a client wrote.

Prints "ok ..." or "FAIL ..." per check; the programs' logs are kept in a
folder named at the end when a check failed.
"""

import hashlib
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "testing"))
import meeting_run as mr  # noqa: E402
import xvfb_session as xs  # noqa: E402

JOIN_ATSPI = os.path.join(HERE, "join_atspi.py")
ROOM = "8800123"           # the demo meeting (host "demo")
PASSWORD_ROOM = "8800456"  # the weekly review, given a password here
# Typed through XTest, which maps CJK characters to spare keycodes on the
# fly and now and then loses one: the typed passwords are ASCII (the
# digest of CJK text is the unit tests' case).
PASSWORD = "Room-pw7"
WRONG = "Room-pw8"
HOST = ("demo", "Host Pat", 7, 440)
# (account, password, pattern, tone, name)
INVITER = ("carol", "carol1234", 6, 2500, "Carol")
INVITEE = ("bob", "bob1234", 4, 2000, "Bob")
REFUSAL_CODE = "107603"
TEXTS = mr.TEXTS
INVITE = TEXTS["nyx3.meeting.invite"]
GUEST_NAME = "Guest Bea"
# The leave question's answers: a member leaves, a host leaves rather than
# ending the meeting.
LEAVE_ANSWERS = ("离开会议", TEXTS["nyx3.confirm"])


def md5(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def join_verb(client, *args):
    """join_atspi.py VERB ARGS in |client|'s session: (code, out, err)."""
    r = subprocess.run(["/usr/bin/python3", JOIN_ATSPI] + list(args),
                       env=xs.client_env(client.env), capture_output=True,
                       text=True, timeout=60)
    return r.returncode, r.stdout, r.stderr


def do(client, what, *args):
    code, _, err = join_verb(client, *args)
    xs.check(code == 0, "%s: %s" % (what, err[-300:]))
    return code == 0


def frame_numbers(client, room, number, what):
    """The room frame of |room| shows on |client|, maximised, and zbarimg
    reads |number| in it."""
    window = xs.wait_for(lambda: client.room_window(room), 40)
    xs.check(window is not None, "%s's room frame of %s shows" % (what, room))
    if window is None:
        return False
    client.press("最大化会议窗口", "%s maximises its frame" % what)
    seen = client.wait_numbers(lambda: client.room_window(room) or window,
                               number, 60)
    xs.check(number in seen, "zbarimg reads the host's number %d in %s's "
             "frame (%s)" % (number, what, sorted(seen)))
    return True


def password_checks(services):
    return [d["password_check"] for d in
            services.rest.objects('"password_check"')]


def pass_queries(services):
    """The password values of the room password checks sent."""
    found = []
    for d in services.rest.objects("room_pass_validate"):
        r = d.get("request", {})
        if r.get("path") == "/nyx2api/v1/room/room_pass_validate":
            found += [v for k, v in r.get("query", []) if k == "password"]
    return found


def joined(services, user, conf):
    """The conference service's records of |user|'s (anyone's for None)
    joins of |conf|."""
    services.mx_command({"requests": True, "op": "MemberJoinConference"})
    found = services.mx.json("requests")
    return [r for r in (found[-1] if found else [])
            if user in (None, r["user"]) and r["args"][:1] == [conf]]


def member_joins(run, services, host):
    a = run.client("alice", 3, 1000, screen="1920x900x24",
                   window_manager=True)
    a.start()
    a.sign_in("alice", "alice1234", "Alice")
    a.press("加入会议", "alice opens the join page from the main window")
    if do(a, "alice types the number and presses 加入会议", "join", ROOM):
        xs.check(host.expect("user-join alice", 60) is not None,
                 "the host sees alice join")
        # The room keeps no application data: said again for the newcomer,
        # whose centre view then shows the host.
        host.send("appdata meeting_host " + HOST[0])
        frame_numbers(a, ROOM, HOST[2], "alice")
    return a


def guest_joins_with_password(run, services):
    services.room_settings(PASSWORD_ROOM, is_have_password=True,
                           room_password=PASSWORD)
    g = run.client("guest", 5, 1500)
    g.start("id=" + PASSWORD_ROOM, "name=" + GUEST_NAME)
    xs.check(xs.wait_for(lambda: join_verb(g, "password", WRONG)[0] == 0, 40)
             is not None, "the guest's password dialog asks; a wrong "
             "password is typed")
    refused = xs.wait_for(lambda: password_checks(services), 20) or []
    xs.check(refused == [{"room_id": PASSWORD_ROOM, "accepted": False}],
             "the service refuses the wrong password (%s)" % refused)
    xs.check(g.find("密码错误", 20), "the guest is told 密码错误")
    code, _, err = g.access("answer", TEXTS["nyx3.confirm"])
    xs.check(code == 0, "the guest closes the message: %s" % err[-200:])
    do(g, "the right password is typed", "password", PASSWORD)
    checks = xs.wait_for(lambda: (lambda c: c if len(c) >= 2 else None)(
        password_checks(services)), 20) or password_checks(services)
    xs.check([c["accepted"] for c in checks] == [False, True],
             "the service lets the right password in (%s)" % checks)
    queries = pass_queries(services)
    xs.check(queries == [md5(WRONG), md5(PASSWORD)],
             "each check carries the password's MD5 in lower-case hex "
             "(%s)" % queries)
    window = xs.wait_for(lambda: g.room_window(PASSWORD_ROOM), 40)
    xs.check(window is not None, "the guest's room frame of %s shows"
             % PASSWORD_ROOM)
    if window is None:
        return g

    # Leaving shows the quick-join page again, where the guest types a
    # number and its name.
    g.press(TEXTS["nyx3.meeting.leave"], "the guest presses leave")
    left = xs.wait_for(lambda: any(g.access("answer", b)[0] == 0
                                   for b in LEAVE_ANSWERS), 20)
    xs.check(bool(left), "the guest answers the leave question")
    xs.check(bool(xs.wait_for(lambda: window not in g.windows(), 30)),
             "the guest's room frame goes")
    do(g, "the guest types the number and its name on the quick-join page "
       "and presses 加入会议", "join", ROOM, GUEST_NAME)
    # Signed in to the conference service under a new guest id.
    joins = xs.wait_for(lambda: [r for r in joined(services, None, ROOM)
                                 if r["user"].startswith("vistor")], 30)
    xs.check(bool(joins), "the guest's join reaches the conference %s at "
             "mx_service.py (%s)" % (ROOM, joins))
    xs.check(xs.wait_for(lambda: g.room_window(ROOM), 60) is not None,
             "the guest's room frame of %s shows" % ROOM)
    return g


def created_conference(services):
    """The conference the conference service was asked to invite to."""
    found = services.mx.objects('"invited"')
    return found[-1]["confId"] if found else None


def refusals(services):
    services.mx_command({"requests": True,
                         "op": "ConferenceMemberRejectInvitation"})
    found = services.mx.json("requests")
    return found[-1] if found and found[-1] else None




def invitations(run, services):
    """carol starts a meeting with bob picked, then invites him again from
    her room; bob refuses the first and accepts the second."""
    c = run.client("carol", INVITER[2], INVITER[3])
    b = run.client("bob", INVITEE[2], INVITEE[3])
    for client, who in ((c, INVITER), (b, INVITEE)):
        client.start()
        client.sign_in(who[0], who[1], who[4])
    c.press("创建会议", "carol opens the quick-meeting page")
    do(c, "carol picks bob", "pick", INVITEE[4])
    c.press("开始会议", "carol starts the meeting")
    conf = xs.wait_for(lambda: created_conference(services), 30)
    xs.check(conf is not None, "carol's meeting invites bob (%s)" % conf)
    if conf is None:
        return [c, b]
    xs.check(xs.wait_for(lambda: c.room_window(conf), 40) is not None,
             "carol's room frame of %s shows" % conf)
    xs.check(b.find("会议邀请", 20), "bob's invitation pop-up shows")
    do(b, "bob refuses the invitation", "popup", "取消")
    found = xs.wait_for(lambda: refusals(services), 20) or []
    args = found[-1]["args"] if found else []
    # The conference agent passes the conference, an empty text, its
    # record's third text and the code: the page's inviter id stays behind.
    xs.check(bool(found) and found[-1]["user"] == INVITEE[0] and
             args[:1] == [conf] and args[-1:] == [REFUSAL_CODE],
             "the refusal reaches mx_service.py with %s (%s)"
             % (REFUSAL_CODE, found))

    c.press(INVITE, "carol opens the invitation page from her room")
    do(c, "carol picks bob again", "pick", INVITEE[4])
    c.press("确定", "carol sends the invitation")
    xs.check(b.find("会议邀请", 20), "bob's second invitation shows")
    if do(b, "bob accepts the second invitation", "popup", "确定"):
        joins = xs.wait_for(lambda: joined(services, INVITEE[0], conf), 20)
        xs.check(bool(joins), "bob's acceptance joins the conference %s "
                 "at mx_service.py" % conf)
        # The room server keeps one room for every meeting of the run: the
        # frame, not whom it shows, is bob's.
        xs.check(xs.wait_for(lambda: b.room_window(conf), 40) is not None,
                 "bob's room frame of %s shows" % conf)
    return [c, b]


def secrets(services):
    found = services.secrets() + [PASSWORD, WRONG, md5(PASSWORD), md5(WRONG)]
    for user, password in (("alice", "alice1234"), INVITER[:2],
                           INVITEE[:2]):
        # The sign-in's MD5, the session key, the account and SDK tokens.
        found += [md5(password), "cs-" + user, "acct-" + user + "-7f3a",
                  "sk-" + user + "-91c2", "sdk-token-" + user + "-5e0b"]
    return found


def main():
    missing = mr.missing_tools()
    if missing:
        print("FAIL the tools %s are missing" % missing)
        return 1
    run = mr.Run(*sys.argv[1:6], prefix="join-by-number-")
    try:
        services = run.services(owner=HOST[0])
        host = run.participant(HOST[0], HOST[1], HOST[2], HOST[3], ROOM)
        xs.check(host.expect("joined", 40) == "joined 0",
                 "the headless participant opens the demo meeting")
        host.send("appdata meeting_host " + HOST[0])
        clients = [member_joins(run, services, host),
                   guest_joins_with_password(run, services)]
        clients += invitations(run, services)
        for c in clients:
            xs.check(c.proc.poll() is None, "%s runs on (%s)"
                     % (c.name, c.proc.poll()))
        for c in clients:
            code = c.quit(15)
            xs.check(code in (0, -15), "%s ends without a crash (%s)"
                     % (c.name, code))
        found = sum((c.leaks(secrets(services)) for c in clients), [])
        xs.check(not found, "no password, MD5, token or session id is in "
                 "what the clients wrote: %s" % found)
    finally:
        status = run.finish()
    return status


if __name__ == "__main__":
    sys.exit(main())
