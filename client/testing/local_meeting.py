#!/usr/bin/python3
"""The newcomer's local meeting (scripts/run): installs and builds (unless
--no-build), starts on 127.0.0.1 the meeting service and account platform
(rest_service.py), the room server (signal_server.py) with the test media
server, and the IM and conference service (mx_service.py), all on
tests/fixtures/demo_data.json with the demo account's password drawn for
this run; puts a headless participant (the engine through its C library,
camera pattern 7 and a 440 Hz tone) in the demo meeting; opens Corvala on
$DISPLAY with a data root of its own; prints the account, the password and
the meeting number; and stops everything on Ctrl-C (SIGINT), on SIGTERM
and when Corvala quits.

  local_meeting.py [--no-build] [--build DIR] [--keep] [--virtual-av DEVICES]

--build     the build folder (default: build/ of the source tree, or
            $BUILD_DIR)
--keep      keeps the run folder (logs, data root) when the run ends
--virtual-av  NYX_VIRTUAL_AV of Corvala (default: the real devices)

The password is printed once, in the final banner, and nowhere else: the
services' own output (which carries the sign-in's digest) is read in
memory, never written to the run's logs.
"""

import argparse
import os
import secrets
import signal
import string
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import meeting_run as mr  # noqa: E402
import xvfb_session as xs  # noqa: E402

# The demo account and meeting of demo_data.json, and who sits in it.
DEMO_USER = "demo"
MEETING = "8800123"
PARTICIPANT = ("carol", "Carol (headless)", 7, 440)
# Signals that end the run: blocked before any child starts (children
# inherit the mask, so a terminal's Ctrl-C reaches only this program, which
# then stops them in order) and taken with sigtimedwait. SIGTERM is caught
# instead: the children must keep it, as it is what ends them.
STOP_SIGNALS = {signal.SIGINT, signal.SIGHUP}


class Stop(Exception):
    pass


def on_term(*_):
    raise Stop()


def draw_password():
    alphabet = string.ascii_letters + string.digits
    return "".join(secrets.choice(alphabet) for _ in range(12))


def paths(build):
    return {"program_folder": os.path.join(build, "client"),
            "library": os.path.join(build, "sdk", "nyxengine", "src",
                                    "apiimp", "libnyxengine_c.so"),
            "media_server": os.path.join(build, "tests", "fixtures",
                                         "media_server", "media_server"),
            "fixtures": os.path.join(SOURCE, "tests", "fixtures"),
            "pdu": os.path.join(SOURCE, "sdk", "nyxbase", "src", "pdu")}


def say(text):
    print(text, flush=True)


def end_services(services):
    """Closes the services' inputs (each ends when its input closes, the
    room server taking its media server down with it) and waits a little;
    stop_all ends whatever is left."""
    for proc in (services.signal_proc, services.rest_proc, services.mx_proc):
        try:
            proc.stdin.close()
        except (OSError, ValueError):
            pass
    for proc in (services.signal_proc, services.rest_proc, services.mx_proc):
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--build", default=os.environ.get(
        "BUILD_DIR", os.path.join(SOURCE, "build")))
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--virtual-av", default="")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    signal.pthread_sigmask(signal.SIG_BLOCK, STOP_SIGNALS)
    signal.signal(signal.SIGTERM, on_term)

    if not args.no_build:
        env = dict(os.environ, BUILD_DIR=build)
        if subprocess.run([os.path.join(SOURCE, "scripts", "build")],
                          env=env).returncode != 0:
            say("the build failed")
            return 1
    p = paths(build)
    for what in ("library", "media_server"):
        if not os.path.exists(p[what]):
            say("%s is missing: build first (scripts/build)" % p[what])
            return 1
    if not os.path.exists(os.path.join(p["program_folder"], "Corvala")):
        say("Corvala is missing in %s: build first" % p["program_folder"])
        return 1
    if not os.environ.get("DISPLAY"):
        say("no DISPLAY: Corvala needs a display to open on")
        return 1

    run = mr.Run(p["program_folder"], p["library"], p["media_server"],
                 p["fixtures"], p["pdu"], prefix="corvala-local-meeting-")
    corvala = None
    participant = None
    services = None
    code = 1
    try:
        say("run folder %s" % run.work)
        services = run.services(owner=DEMO_USER)
        if xs.failures:
            return 1
        password = draw_password()
        services.rest_command({"password": {"user": DEMO_USER,
                                            "password": password}})
        user, name, pattern, tone = PARTICIPANT
        # The participant's engine trusts the meeting service's CA (its TLS
        # takes OpenSSL's default paths); the participant copies this
        # environment.
        if services.ca:
            os.environ["SSL_CERT_FILE"] = services.ca
        participant = run.participant(user, name, pattern, tone, MEETING)
        joined = participant.expect("joined", 40)
        if joined != "joined 0":
            say("the headless participant did not join: %s (see %s)"
                % (" / ".join(l.strip() for l in participant.out.lines) or
                   joined, participant.log.name))
            return 1

        home = os.path.join(run.work, "home")
        mr.seed_settings(home, services)
        env = dict(os.environ, CORVALA_HOME=home)
        if services.ca:
            env["SSL_CERT_FILE"] = services.ca
        if args.virtual_av:
            env["NYX_VIRTUAL_AV"] = args.virtual_av
        else:
            env.pop("NYX_VIRTUAL_AV", None)
        log = open(os.path.join(run.work, "corvala.log"), "ab")
        corvala = xs.start([run.program], env, stdout=log, stderr=log)

        say("\n".join([
            "",
            "The local meeting is up (everything on 127.0.0.1):",
            "  account         %s" % DEMO_USER,
            "  password        %s" % password,
            "  meeting number  %s" % MEETING,
            "  participant     %s joined the meeting" % name,
            "  meeting service %s" % services.url,
            "  service CA      %s" % services.ca,
            "  Corvala         pid %d, data root %s" % (corvala.pid, home),
            "Sign in with the account, join the meeting by its number;"
            " Ctrl-C stops everything.",
            "local meeting ready"]))
        del password

        while True:
            try:
                got = signal.sigtimedwait(STOP_SIGNALS, 0.2)
            except Stop:
                say("stopping (SIGTERM)")
                break
            if got is not None:
                say("stopping (%s)" % signal.Signals(got.si_signo).name)
                break
            if corvala.poll() is not None:
                say("Corvala ended (%d); stopping" % corvala.returncode)
                break
            if participant.proc.poll() is not None:
                say("the headless participant ended; stopping")
                break
        code = 0
    except Stop:
        say("stopping (SIGTERM)")
        code = 0
    finally:
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        if corvala is not None and corvala.poll() is None:
            corvala.terminate()
            try:
                corvala.wait(15)
            except subprocess.TimeoutExpired:
                corvala.kill()
                corvala.wait()
        if participant is not None and participant.proc.poll() is None:
            try:
                participant.send("leave")
                participant.proc.wait(10)
            except (OSError, subprocess.TimeoutExpired):
                pass
        if services is not None:
            end_services(services)
        if args.keep:
            xs.stop_all()
            say("the run folder %s is kept" % run.work)
        elif run.finish() != 0:
            code = 1
    say("stopped")
    return code


if __name__ == "__main__":
    sys.exit(main())
