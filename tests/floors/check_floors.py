#!/usr/bin/python3
"""Checks that includes never point up a floor of the layering.

  check_floors.py [--client-upward LIST] ROOT

Every .h/.cc/.cpp file under ROOT/sdk, ROOT/client and ROOT/platform is read;
each "quoted" include is resolved the way the build resolves it (the
deliverable's root first, then the public headers and the other roots) and
both ends are given a floor by their folder. A folder includes only its own
floor and those below it; platform/ includes nothing of sdk/ or client/.
Includes that resolve to no file of the tree (system and generated headers)
are left alone.

The face of nyxbase (sdk/nyxbase/exported_headers.txt) is checked too: every
header of src/nyxbase and src/pdu that exports a symbol is listed, the listed
headers include nothing of the library but each other, and the other
deliverables include no other header of nyxbase; the engine includes
nothing of recbox or the client either.

Inside the client the areas have floors of their own (CLIENT_FLOORS): an
area includes its own floor and those below; the upward includes that are
still there are listed pair by pair (CLIENT_UPWARD), and one that is not
listed, a listed one that is gone, a client folder without a floor and a
product file that includes the test doubles each fail. Prints every
violation and exits 1 when there is one.
"""

import os
import re
import sys

# Floors, lowest first, by folder prefix (longest prefix wins). Sideways is
# allowed; the session floor sits below the peer connection.
FLOORS = [
    ("sdk/include/nyx_export.h", 0),  # the export macro, usable anywhere
    ("sdk/nyxbase/webrtc/base/", 1),
    ("sdk/nyxbase/webrtc/system_wrappers/", 1),
    ("sdk/nyxbase/webrtc/ice/", 2),
    ("sdk/nyxbase/webrtc/common_video/", 3),
    ("sdk/nyxbase/webrtc/modules/", 3),
    ("sdk/nyxbase/webrtc/voice/", 4),
    ("sdk/nyxbase/webrtc/video_engine/", 4),
    ("sdk/nyxbase/webrtc/video/", 4),
    ("sdk/nyxbase/talk/media/", 5),
    ("sdk/nyxbase/talk/session/", 6),
    ("sdk/nyxbase/talk/app/", 6.5),
    ("sdk/nyxbase/src/", 7),
    ("sdk/include/", 7),
    ("sdk/nyxengine/", 8),
    ("sdk/recbox/", 8),
    ("client/", 9),
]
NAMES = {0: "export macro", 1: "runtime", 2: "transport", 3: "media modules",
         4: "engines", 5: "media engine", 6: "session", 6.5: "peer connection",
         7: "SDK layer", 8: "engine and recording", 9: "client"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = (".h", ".hpp", ".cc", ".cpp", ".c")


def floor_of(rel, floors=FLOORS):
    best = None
    for prefix, floor in floors:
        if rel.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, floor)
    return None if best is None else best[1]


def roots_for(rel):
    """Include roots a file at |rel| is compiled with, its own first."""
    parts = rel.split("/")
    roots = []
    if parts[0] == "sdk" and len(parts) > 2:
        roots.append("sdk/" + parts[1])
    elif parts[0] == "platform" and len(parts) > 2:
        roots += ["platform/%s/include" % parts[1], "platform/" + parts[1]]
    elif parts[0] == "client":
        roots.append("client")
    roots += ["sdk/include", "sdk/nyxbase", "sdk/nyxengine", "sdk/recbox"]
    return roots


def resolve(root, rel, include):
    here = os.path.dirname(rel)
    for base in [here] + roots_for(rel):
        candidate = os.path.normpath(os.path.join(base, include))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def check(root):
    problems = []
    for top in ("sdk", "client", "platform"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for include in INCLUDE.findall(text):
                    target = resolve(root, rel, include)
                    if target is None:
                        continue
                    if rel.startswith("platform/"):
                        # The SDK's public value types (sdk/include) are the one
                        # exception: the maker's outside libraries take them.
                        if (target.startswith(("sdk/", "client/"))
                                and not target.startswith("sdk/include/")):
                            problems.append("%s includes %s: platform/ includes "
                                            "nothing of sdk/ or client/" % (rel, target))
                        continue
                    mine, theirs = floor_of(rel), floor_of(target)
                    if mine is None or theirs is None:
                        continue
                    if theirs > mine:
                        problems.append("%s (%s) includes %s (%s), a higher floor"
                                        % (rel, NAMES[mine], target, NAMES[theirs]))
    return problems


FACE_LIST = "sdk/nyxbase/exported_headers.txt"
RECBOX_COPY = ("sdk/nyxbase/webrtc/base/", "sdk/nyxbase/webrtc/system_wrappers/")
FACE_FOLDERS = ("sdk/nyxbase/src/nyxbase/", "sdk/nyxbase/src/pdu/")


def check_face(root):
    path = os.path.join(root, FACE_LIST)
    if not os.path.isfile(path):
        return []
    problems = []
    with open(path) as f:
        face = set("sdk/nyxbase/" + line.strip() for line in f
                   if line.strip() and not line.startswith("#"))
    for header in sorted(face):
        if not os.path.isfile(os.path.join(root, header)):
            problems.append("%s lists %s, which does not exist" % (FACE_LIST, header))
    for folder in FACE_FOLDERS:
        for here, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".hpp")):
                    continue
                rel = os.path.relpath(os.path.join(here, name), root)
                with open(os.path.join(root, rel), encoding="utf-8",
                          errors="replace") as f:
                    if "NYXBASE_API" in f.read() and rel not in face:
                        problems.append("%s exports symbols but %s does not list it"
                                        % (rel, FACE_LIST))
    for top in ("sdk", "client"):
        for here, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                rel = os.path.relpath(os.path.join(here, name), root)
                in_face = rel in face
                outside = not rel.startswith(("sdk/nyxbase/", "sdk/include/"))
                if not in_face and not outside:
                    continue
                with open(os.path.join(root, rel), encoding="utf-8",
                          errors="replace") as f:
                    text = f.read()
                for include in INCLUDE.findall(text):
                    target = resolve(root, rel, include)
                    if target is None:
                        continue
                    # The engine reaches the other deliverables only through
                    # the public headers and the face of nyxbase.
                    if (rel.startswith("sdk/nyxengine/")
                            and target.startswith(("sdk/recbox/", "client/"))):
                        problems.append("%s includes %s: the engine includes only "
                                        "sdk/include, the face of nyxbase and its own "
                                        "headers" % (rel, target))
                        continue
                    if not target.startswith("sdk/nyxbase/") or target in face:
                        continue
                    # recbox compiles its own hidden copy of the runtime base.
                    if rel.startswith("sdk/recbox/") and target.startswith(RECBOX_COPY):
                        continue
                    if in_face:
                        problems.append("%s is of the face of nyxbase but includes "
                                        "%s, which is not" % (rel, target))
                    else:
                        problems.append("%s includes %s, which is not of the face "
                                        "of nyxbase" % (rel, target))
    return problems


# The engine's room modules meet their room through its face
# (room/roommodulehost.h) and the module base, never through the room's
# own header. Tests are exempt: a test that builds a real room drives the
# room's own calls (its state, its module getters), which the face leaves
# out on purpose.
ROOM_HEADER = "sdk/nyxengine/src/room/roomimp.h"
ROOM_MODULES = ("annotation", "audio", "chat", "compatibility", "localrecorder",
                "remotectrl", "screen", "svrlive", "usermanager", "video",
                "whiteboard")
TEST_FILE = re.compile(
    r"(^|/)testing/|_(unit)?test\.cc$|_fuzzer\.cc$|_benchmark\.cc$")


def check_room_modules(root):
    problems = []
    for module in ROOM_MODULES:
        folder = os.path.join(root, "sdk/nyxengine/src", module)
        for here, _, files in os.walk(folder):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                rel = os.path.relpath(os.path.join(here, name), root)
                if TEST_FILE.search(rel):
                    continue
                with open(os.path.join(root, rel), encoding="utf-8",
                          errors="replace") as f:
                    text = f.read()
                for include in INCLUDE.findall(text):
                    if resolve(root, rel, include) == ROOM_HEADER:
                        problems.append("%s includes %s: a room module sees its "
                                        "room through room/roommodulehost.h"
                                        % (rel, ROOM_HEADER))
    return problems


# The client's own floors, lowest first, by folder prefix (longest prefix
# wins); sideways is allowed. The shell (settings store, logs, message
# boxes) is the ground; the agents over the IM/VoIP SDK, the web service
# client and the records the areas share stand on it; the core's session
# holds what the windows share of the signed-in state, and beside it stand
# the widgets every window shows (tips, a video view's surface). The room
# window's faces (pure interfaces over the SDK's headers) sit just below
# the room dialogs and settings pages that are written against them, those
# below the windows that open them, the main window and the room window
# below the login window and the join page that make them. The start-up
# (client/shell/client_start*) stays among the shell's files but composes
# every area (it opens the login window and sends the first requests): it
# stands above them all, under the program's entry alone. The test doubles
# (client/testing) stand above everything and only test code includes
# them.
CLIENT_FLOORS = [
    ("client/shell/", 1),
    ("client/agents/", 2),
    ("client/http/", 2),
    ("client/core/records/", 2),
    ("client/core/", 3),
    ("client/widgets/", 3),
    ("client/room/faces/", 3.5),
    ("client/settings/", 4),
    ("client/panels/", 4),
    ("client/mainwindow/", 5),
    ("client/room/", 5),
    ("client/login/", 6),
    ("client/lobby/", 6),
    ("client/shell/client_start", 6.5),
    ("client/main.cc", 7),
    ("client/testing/", 7),
]
CLIENT_NAMES = {1: "shell", 2: "agents, http and records", 3: "core and widgets",
                3.5: "room faces", 4: "settings and panels", 5: "main and room windows",
                6: "login and lobby", 6.5: "start-up", 7: "program and test doubles"}
TEST_DOUBLES = "client/testing/"
TEST_SOURCE = re.compile(r"(_unittest|_test|_integration_test|_xtest|_benchmark|_fuzzer)"
                         r"\.(cc|cpp|h)$")

# The upward includes the client still has, each a file pair: none. An
# upward include that is not listed fails, and so does a listed one that is
# gone (take it off the list: it may not come back); a pair may be listed
# here only while a cut is under way.
CLIENT_UPWARD = set()


def resolved_includes(root, rel):
    """The files of the tree that |rel| includes, found as the build finds them."""
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
        names = INCLUDE.findall(f.read())
    return [t for t in (resolve(root, rel, name) for name in names) if t is not None]


def is_test_code(rel):
    return "/testing/" in rel or TEST_SOURCE.search(rel) is not None


def check_client(root, upward=None):
    """The floors inside the client; |upward| is the list of known ones."""
    upward = CLIENT_UPWARD if upward is None else upward
    problems = []
    seen = set()
    for here, folders, files in os.walk(os.path.join(root, "client")):
        folders.sort()
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            rel = os.path.relpath(os.path.join(here, name), root)
            mine = floor_of(rel, CLIENT_FLOORS)
            if mine is None:
                problems.append("%s is in no floor of the client: give its folder "
                                "a row" % rel)
                continue
            for target in resolved_includes(root, rel):
                if not target.startswith("client/"):
                    continue
                if target.startswith(TEST_DOUBLES):
                    if not is_test_code(rel) and not rel.startswith(TEST_DOUBLES):
                        problems.append("%s includes %s: only tests include the "
                                        "test doubles" % (rel, target))
                    continue
                theirs = floor_of(target, CLIENT_FLOORS)
                if theirs is None or theirs <= mine:
                    continue
                if (rel, target) in upward:
                    seen.add((rel, target))
                    continue
                problems.append("%s (%s) includes %s (%s), a higher floor of the "
                                "client" % (rel, CLIENT_NAMES[mine], target,
                                            CLIENT_NAMES[theirs]))
    for rel, target in sorted(upward - seen):
        problems.append("%s no longer includes %s: take the pair off the list of "
                        "the client's upward includes" % (rel, target))
    return problems


def main():
    args = sys.argv[1:]
    listed = None
    if len(args) >= 2 and args[0] == "--client-upward":
        # A tree of test cases brings its own list: a pair a line.
        with open(args[1]) as f:
            listed = set(tuple(line.split()) for line in f
                         if line.strip() and not line.startswith("#"))
        args = args[2:]
    root = args[0] if args else "."
    problems = check(root) + check_face(root) + check_room_modules(root)
    if os.path.isdir(os.path.join(root, "client")):
        problems += check_client(root, listed)
    for p in problems:
        print(p)
    if problems:
        print("%d include(s) point up a floor" % len(problems))
        return 1
    print("every include points down or sideways")
    return 0


if __name__ == "__main__":
    sys.exit(main())
