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

CONFIG = ('{"ret":0,"room_server":{"uri":"tcp://127.0.0.1:9","protocol":'
          '"tcp"},"is_cluster":false,"ice_servers":[],"rest_uri":""}')


def main():
    c_host, library, fixtures = sys.argv[1:4]
    here = os.path.dirname(os.path.abspath(__file__))
    service = subprocess.Popen(
        [sys.executable, os.path.join(fixtures, "rest_service.py")],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        port = service.stdout.readline().split()[0]
        service.stdin.write(json.dumps({"reply": {
            "path": "/sdk/config/serverinfo", "status": 200,
            "body": CONFIG}}) + "\n")
        service.stdin.flush()
        service.stdout.readline()
        url = "http://127.0.0.1:%s" % port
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
        print("%d passed, %d failed" % (2 * len(hosts) - failed, failed))
        return 1 if failed else 0
    finally:
        service.stdin.close()
        service.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main())
