#!/usr/bin/python3
"""Compares the layout the compiler gave the library's records, as pahole
prints it from the library's debug information, with the table of offsets
the header asserts (layout_table.py). Usage: pahole_layout_check.py LIB"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from layout_table import LAYOUT  # noqa: E402

# A top-level member line: "\ttype name[N];  /* offset size */", or for a
# function pointer "\tret (*name)(args);  /* offset size */".
MEMBER = re.compile(r"^\t[^\t].*?(?:\(\*(\w+)\)\(.*\)|\b(\w+)(?:\[\d+\])*);"
                    r"\s+/\*\s+(\d+)\s+(\d+)\s+\*/")
SIZE = re.compile(r"/\* size: (\d+),")


def main():
    lib = sys.argv[1]
    if not shutil.which("pahole"):
        print("pahole (package dwarves) is missing")
        return 1 if os.environ.get("CI") else 0
    faults = []
    for record, (size, fields) in LAYOUT.items():
        out = subprocess.run(["pahole", "-C", record, lib], capture_output=True, text=True,
                             check=False).stdout
        if not out:
            faults.append("%s: not in the debug information" % record)
            continue
        offsets = {}
        for line in out.splitlines():
            m = MEMBER.match(line)
            if m:
                offsets[m.group(1) or m.group(2)] = int(m.group(3))
        m = SIZE.search(out)
        if not m or int(m.group(1)) != size:
            faults.append("%s: size %s, table %d" % (record, m and m.group(1), size))
        for field, offset in fields:
            if offsets.get(field) != offset:
                faults.append("%s.%s: pahole %s, table %d" % (record, field,
                                                              offsets.get(field), offset))
    for fault in faults:
        print(fault)
    print("%d records checked, %d faults" % (len(LAYOUT), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
