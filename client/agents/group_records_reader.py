#!/usr/bin/python3
"""Decodes the byte images of the two group records the IM agent hands to
the library (the group modification and the member card), from their
offset tables, and prints one field a line as "name=value" (texts up to
their terminator, as UTF-8; integers as decimal).

  group_records_reader.py modify|card FILE
"""

import struct
import sys

# (name, offset, size, kind): kind "text" (NUL-terminated within its room),
# "int" (32-bit little-endian), "byte" (0 or 1) or "zero" (must be zero).
MODIFY = [
    ("groupId", 0, 34, "text"), ("groupName", 34, 130, "text"), ("type", 164, 4, "int"),
    ("province", 168, 65, "text"), ("city", 233, 67, "text"), ("scope", 300, 4, "int"),
    ("declared", 304, 516, "text"), ("permission", 820, 4, "int"),
    ("groupDomain", 824, 513, "text"), ("isDiscuss", 1337, 1, "byte"),
    ("tail", 1338, 514, "zero"),
]
MODIFY_SIZE = 1852
CARD = [
    ("member", 0, 65, "text"), ("groupId", 65, 34, "text"), ("text3", 99, 129, "text"),
    ("text4", 228, 34, "text"), ("text5", 262, 129, "text"), ("text6", 391, 513, "text"),
    ("value7", 904, 4, "int"), ("value8", 908, 4, "int"), ("value9", 912, 4, "int"),
    ("tail", 916, 132, "zero"),
]
CARD_SIZE = 1048


def decode(image, table, size):
    if len(image) != size:
        raise ValueError("record of %d bytes, expected %d" % (len(image), size))
    out = []
    for name, offset, room, kind in table:
        raw = image[offset:offset + room]
        if kind == "text":
            end = raw.find(b"\0")
            if end < 0:
                raise ValueError("%s has no terminator in its room" % name)
            if any(raw[end:]):
                raise ValueError("%s: bytes after the terminator" % name)
            out.append("%s=%s" % (name, raw[:end].decode("utf-8")))
        elif kind == "int":
            out.append("%s=%d" % (name, struct.unpack("<i", raw)[0]))
        elif kind == "byte":
            if raw[0] not in (0, 1):
                raise ValueError("%s is not 0 or 1" % name)
            out.append("%s=%d" % (name, raw[0]))
        elif any(raw):
            raise ValueError("%s is not zero" % name)
    return out


def main():
    kind, path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        image = f.read()
    table, size = (MODIFY, MODIFY_SIZE) if kind == "modify" else (CARD, CARD_SIZE)
    try:
        lines = decode(image, table, size)
    except ValueError as e:
        print("bad record: %s" % e)
        return 1
    sys.stdout.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
