#!/usr/bin/python3
"""The whole client's version check against the fake meeting service.

It opens its own display and buses (client/testing/xvfb_session.py);
the program folder is its argument. The service (tests/fixtures/rest_service.py --tls) is
trusted through setting/caFile. A reply asking for an update makes the
client start its maintenance tool, silently when the update is a must; a
failed check shows its text in an error box on the accessibility bus; a
refusal shows nothing. The recorded query of each check is the client's
version, type, site id and scheme, in that order.

    update_check_whole_program_test.py PROGRAM_FOLDER
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "shell", "testing"))
import whole_program_test as wp  # noqa: E402

FIXTURES = os.path.join(HERE, "..", "..", "..", "tests", "fixtures")
EXPECTED_QUERY = [["self_version", "v2.5.2"], ["client_type", "pc"],
                  ["site_id", "1"], ["app_scheme", "jh"]]


def main():
    if len(sys.argv) != 2:
        wp.fail("usage: update_check_whole_program_test.py PROGRAM_FOLDER")
    program_folder = os.path.abspath(sys.argv[1])
    for tool in ["Xvfb", "xprop", "openssl", "/usr/libexec/at-spi-bus-launcher"]:
        if not shutil.which(tool):
            wp.fail(tool + " is missing (scripts/install-deps installs it)")

    work = tempfile.mkdtemp(prefix="corvala_update_")
    procs = []

    def start(args, **kw):
        p = subprocess.Popen(args, start_new_session=True, **kw)
        procs.append(p)
        return p

    try:
        service = start(["/usr/bin/python3", os.path.join(FIXTURES, "rest_service.py"),
                         "--tls"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        text=True, bufsize=1)
        port, ca, _ = service.stdout.readline().split()
        site = "https://localhost:" + port

        def command(obj):
            service.stdin.write(json.dumps(obj) + "\n")
            service.stdin.flush()
            while True:
                line = service.stdout.readline()
                if not line or line.strip() == "ok":
                    return
                keep(line)

        requests = []

        def keep(line):
            try:
                obj = json.loads(line)
            except ValueError:
                return
            if "request" in obj:
                requests.append(obj["request"])

        stage = os.path.join(work, "Corvala")
        os.mkdir(stage)
        for name in ["Corvala", "crashkite", "maintenancetool", "nyx_dump_reader"]:
            shutil.copy2(os.path.join(program_folder, name), stage)
        for name in ["custom", "fonts"]:
            shutil.copytree(os.path.join(program_folder, name), os.path.join(stage, name))

        env = wp.xvfb_session.open_session("corvala_update_")

        data = os.path.join(work, "data")
        os.makedirs(os.path.join(data, "custom"))
        with open(os.path.join(data, "custom", "setting.ini"), "w") as f:
            f.write("[setting]\ninit_site=%s\nsite_id=1\napp_scheme=jh\n"
                    "multipleClients=true\ncaFile=%s\n" % (site, ca))
        client_env = dict(wp.xvfb_session.program_env(env), CORVALA_HOME=data,
                          QT_ACCESSIBILITY="1")
        a11y_env = wp.xvfb_session.client_env(env)
        calls = os.path.join(data, "custom", "maintenancetool.calls")

        def a11y(*args):
            r = subprocess.run(["/usr/bin/python3", "-c", wp.A11Y] + list(args),
                               env=a11y_env, capture_output=True, text=True, timeout=60)
            return r.returncode == 0, r.stdout + r.stderr

        def calls_made():
            return open(calls).read() if os.path.exists(calls) else ""

        def run_client(reply):
            command({"reply": {"path": "/nyx2api/v1/system/get_version", "status": 200,
                               "body": json.dumps(reply)}})
            client = start([os.path.join(stage, "Corvala")], env=client_env, cwd=work)
            ok, out = a11y("window")
            if not ok:
                wp.fail("the login window did not show: " + out)
            command({})  # collects the request lines printed so far
            return client

        def check_query():
            # The check may reach the service after the window shows:
            # collect what it printed since.
            command({})
            checks = [r for r in requests if r["path"] == "/nyx2api/v1/system/get_version"]
            if not checks:
                wp.fail("the service saw no version check")
            query = urllib.parse.parse_qsl(urllib.parse.urlsplit(checks[-1]["target"]).query)
            if [list(q) for q in query] != EXPECTED_QUERY:
                wp.fail("query %r" % query)

        variants = [
            ({"ret": 0, "last_version": "v3", "must_upgrade": True, "need_upgrade": True},
             "--updater\n"),
            ({"ret": 0, "last_version": "v3", "must_upgrade": False, "need_upgrade": True},
             "--updater\n--updater\n"),
            ({"ret": 0, "last_version": "v3", "must_upgrade": False, "need_upgrade": False},
             "--updater\n--updater\n"),
        ]
        for reply, expected in variants:
            client = run_client(reply)
            wp.wait_for("the maintenance tool's record", lambda: calls_made() == expected, 15)
            time.sleep(0.5)
            if calls_made() != expected:
                wp.fail("maintenancetool calls %r after %r" % (calls_made(), reply))
            check_query()
            client.terminate()
            client.wait(timeout=20)
        print("the update variants start the maintenance tool as asked", flush=True)

        client = run_client({"ret": -1, "msg": "site 1 unknown"})
        ok, out = a11y("confirm", "site 1 unknown")
        if not ok:
            wp.fail("no error box for the failed check: " + out)
        check_query()
        client.terminate()
        client.wait(timeout=20)
        print("a failed check shows its text in an error box", flush=True)

        logs = os.path.join(data, "custom", "logs")
        bodies = [open(os.path.join(logs, n), "rb").read() for n in os.listdir(logs)]
        if not any(b"update respond err=site 1 unknown" in b for b in bodies):
            wp.fail("no log line of the failed check")
        print("1 passed, 0 failed")
        return 0
    finally:
        for p in reversed(procs):
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        wp.xvfb_session.stop_all()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
