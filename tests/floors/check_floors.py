#!/usr/bin/python3
"""Checks that includes never point up a floor of the layering.

  check_floors.py ROOT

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
nothing of recbox or the client either. Prints every violation and
exits 1 when there is one.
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


def floor_of(rel):
    best = None
    for prefix, floor in FLOORS:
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


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    problems = check(root) + check_face(root) + check_room_modules(root)
    for p in problems:
        print(p)
    if problems:
        print("%d include(s) point up a floor" % len(problems))
        return 1
    print("every include points down or sideways")
    return 0


if __name__ == "__main__":
    sys.exit(main())
