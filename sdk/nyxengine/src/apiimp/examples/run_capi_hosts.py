#!/usr/bin/python3
"""Runs the C host and the ctypes host against the fake REST service, each
also under valgrind memcheck (errors fail the run).

  run_capi_hosts.py C_HOST LIBRARY FIXTURES_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import threading

CONFIG = ('{"ret":0,"room_server":{"uri":"127.0.0.1:%d","protocol":'
          '"tcp"},"is_cluster":false,"ice_servers":[],"rest_uri":"%s"}')


def start_room_server(fixtures):
    server = subprocess.Popen(
        ["/usr/bin/python3", os.path.join(fixtures, "signal_server.py"),
         os.path.join(fixtures, "..", "..", "sdk", "nyxbase", "src", "pdu")],
        stdin=subprocess.PIPE, stdout=subprocess.DEVNULL if False else
        subprocess.PIPE, text=True)
    port = json.loads(server.stdout.readline())["port"]
    server.stdin.write(json.dumps({"cmd": "room", "on": True}) + "\n")
    server.stdin.flush()
    # Its event lines are not needed; keep the pipe from filling.
    threading.Thread(target=lambda: [None for _ in server.stdout],
                     daemon=True).start()
    return server, port


def chat_pair(c_host, py_host, url, valgrind):
    """A C host and a ctypes host in one room exchange a chat message."""
    prefix = []
    # NYX_CAPI_CHAT_VALGRIND=0 runs the pair plain.
    if valgrind and os.environ.get("NYX_CAPI_CHAT_VALGRIND") != "0":
        prefix = [valgrind, "--tool=memcheck", "--error-exitcode=97",
                  "--errors-for-leak-kinds=definite", "--leak-check=full",
                  "-q"]
    pong = subprocess.Popen(py_host + [url, "room-chat", "py-pong", "pong"])
    ping = subprocess.Popen(prefix + [c_host, url, "room-chat", "c-ping",
                                      "ping"])
    return [ping.wait(timeout=300), pong.wait(timeout=300)]


def main():
    c_host, library, fixtures = sys.argv[1:4]
    here = os.path.dirname(os.path.abspath(__file__))
    room_server, room_port = start_room_server(fixtures)
    service = subprocess.Popen(
        [sys.executable, os.path.join(fixtures, "rest_service.py")],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        port = service.stdout.readline().split()[0]
        url = "http://127.0.0.1:%s" % port
        # The record service's requests go to the same fake service.
        service.stdin.write(json.dumps({"reply": {
            "path": "/sdk/config/serverinfo", "status": 200,
            "body": CONFIG % (room_port, url)}}) + "\n")
        service.stdin.flush()
        service.stdout.readline()
        # The interpreter frees little at exit and glibc keeps what its
        # dlopen of the library took: the Python host is checked for memory
        # errors, the C host for leaks too.
        hosts = [([c_host, url, "room-c"], "--leak-check=full"),
                 (["/usr/bin/python3", os.path.join(here, "capi_host.py"),
                   library, url, "room-py"], "--leak-check=no")]
        valgrind = shutil.which("valgrind")
        if not valgrind and os.environ.get("CI"):
            print("valgrind is missing", file=sys.stderr)
            return 1
        failed = 0
        env = dict(os.environ, PYTHONMALLOC="malloc")
        for host, leaks in hosts:
            runs = [host]
            if valgrind:
                runs.append([valgrind, "--tool=memcheck", "--error-exitcode=97",
                             "--errors-for-leak-kinds=definite", leaks,
                             "-q"] + host)
            for run in runs:
                print("$", " ".join(run), flush=True)
                rv = subprocess.call(run, timeout=240, env=env)
                print("exit", rv, flush=True)
                failed += rv != 0
        print("$ chat between a C host and a ctypes host", flush=True)
        results = chat_pair(c_host, ["/usr/bin/python3",
                                     os.path.join(here, "capi_host.py"),
                                     library], url, valgrind)
        print("exit", results, flush=True)
        failed += sum(1 for rv in results if rv != 0)
        total = 2 * len(hosts) + 2
        print("%d passed, %d failed" % (total - failed, failed))
        return 1 if failed else 0
    finally:
        service.stdin.close()
        service.wait(timeout=10)
        room_server.stdin.close()
        room_server.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main())
