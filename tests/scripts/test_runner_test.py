"""scripts/test forgives a test that failed in the parallel run and passed
alone only when its first run's whole output was read and holds no
sanitizer's report: an unreadable JUnit file, a missing ctest log or an
output cut in the middle fail the run instead.

Each case runs a copy of scripts/test (with a build step that does nothing)
over a small ctest project of one test, which fails its first run, printing
what the case says, and passes its second. A wrapper in front of ctest
spoils the first run's JUnit file or removes ctest's log, as the case asks.

Usage: test_runner_test.py SOURCE_ROOT
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile

REPORT = "==4711==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010"
FILLER = "x" * 99 + "\n"
# Past the 8,000,000 bytes scripts/test keeps of a failed test's output.
FILLER_LINES = 50000

# What the test prints in its first run.
FIRST_RUNS = {
    "report": "print(%r)\n" % REPORT,
    "plain": "print('a wrong count')\n",
    "long_report": ("import sys\n"
                    "sys.stdout.write(%r * %d)\n"
                    "print(%r)\n"
                    "sys.stdout.write(%r * %d)\n") % (FILLER, FILLER_LINES, REPORT,
                                                      FILLER, FILLER_LINES),
    "long": "import sys\nsys.stdout.write(%r * %d)\n" % (FILLER, 2 * FILLER_LINES),
}

# (first run, spoilt JUnit file, ctest's log removed, run passes, summary);
# the counts follow from whether it passes.
CASES = [
    ("report", False, False, False, "FAILED (a sanitizer's report in its first run)"),
    ("plain", False, False, True, "FLAKY: case.flaky"),
    ("report", True, False, False, "FAILED (a sanitizer's report in its first run)"),
    ("plain", True, True, False, "FAILED (its first run's output was not read whole"),
    ("long_report", False, False, False, "FAILED (a sanitizer's report in its first run)"),
    ("long", False, True, False, "FAILED (its first run's output was not read whole"),
    ("long", False, False, True, "FLAKY: case.flaky"),
]

CTEST_WRAPPER = """#!/bin/bash
status=0
"$REAL_CTEST" "$@" || status=$?
prev= junit=
for a in "$@"; do
  [ "$prev" = --output-junit ] && junit=$a
  prev=$a
done
if [ -n "$junit" ]; then
  [ "$SPOIL_JUNIT" = 1 ] && printf '<testsuite tests="1"' >"$junit"
  [ "$REMOVE_LOG" = 1 ] && rm -f Testing/Temporary/LastTest.log
fi
exit $status
"""


def executable(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def run_case(source_root, work, first_run, spoil_junit, remove_log):
    root = os.path.join(work, "root")
    os.makedirs(os.path.join(root, "scripts"))
    shutil.copy(os.path.join(source_root, "scripts", "test"),
                os.path.join(root, "scripts", "test"))
    executable(os.path.join(root, "scripts", "build"), "#!/bin/sh\nexit 0\n")

    project = os.path.join(work, "project")
    os.makedirs(project)
    with open(os.path.join(project, "first_run.py"), "w") as f:
        f.write(FIRST_RUNS[first_run])
    executable(os.path.join(project, "flaky.sh"),
               "#!/bin/sh\n"
               "[ -e \"$1\" ] && exit 0\n"
               "touch \"$1\"\n"
               "/usr/bin/python3 \"$2\"\n"
               "exit 1\n")
    with open(os.path.join(project, "CMakeLists.txt"), "w") as f:
        f.write("cmake_minimum_required(VERSION 3.25)\n"
                "project(runner NONE)\n"
                "enable_testing()\n"
                "add_test(NAME case.flaky COMMAND ${CMAKE_SOURCE_DIR}/flaky.sh "
                "${CMAKE_BINARY_DIR}/ran ${CMAKE_SOURCE_DIR}/first_run.py)\n")
    build = os.path.join(work, "build")
    subprocess.run(["cmake", "-S", project, "-B", build, "-G", "Ninja"], check=True,
                   stdout=subprocess.DEVNULL)

    wrappers = os.path.join(work, "bin")
    os.makedirs(wrappers)
    executable(os.path.join(wrappers, "ctest"), CTEST_WRAPPER)
    env = dict(os.environ)
    env.update(REAL_CTEST=shutil.which("ctest"), PATH=wrappers + os.pathsep + env["PATH"],
               BUILD_DIR=build, SPOIL_JUNIT="1" if spoil_junit else "0",
               REMOVE_LOG="1" if remove_log else "0")
    env.pop("NYX_TEST_SUMMARY", None)
    env.pop("NYX_TEST_PAUSE_PGID", None)
    run = subprocess.run([os.path.join(root, "scripts", "test")], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = run.stdout.decode(errors="replace")
    summary = out[out.rfind("test: summary:"):] if "test: summary:" in out else out[-2000:]
    return run.returncode, summary


def main():
    source_root = sys.argv[1]
    failures = 0
    for first_run, spoil_junit, remove_log, passes, said in CASES:
        name = "%s%s%s" % (first_run, ", JUnit file spoilt" if spoil_junit else "",
                           ", ctest's log removed" if remove_log else "")
        with tempfile.TemporaryDirectory() as work:
            status, summary = run_case(source_root, work, first_run, spoil_junit, remove_log)
        counts = "test: 1 passed, 0 failed" if passes else "test: 0 passed, 1 failed"
        if (status == 0) != passes or said not in summary or counts not in summary:
            failures += 1
            print("FAIL %s: status %d, wanted %s, %r and %r in:\n%s" %
                  (name, status, "0" if passes else "non-zero", said, counts, summary))
        else:
            print("ok %s: status %d, %r" % (name, status, said))
    print("%d of %d cases failed" % (failures, len(CASES)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
