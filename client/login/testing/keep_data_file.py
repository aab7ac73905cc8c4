#!/usr/bin/python3
"""ikeep.data written and read with struct and AESGCM only, sharing nothing
with the client's code: the outside view of the file's records.

  keep_data_file.py write FILE KEYFILE ACCOUNT PASSWORD JOINNAME ROOM...
  keep_data_file.py read FILE KEYFILE   -> one JSON object on stdout
"""
import base64
import json
import os
import struct
import sys

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

KEY = 0x5A


def text_record(text):
    if text is None:
        return struct.pack(">I", 0xFFFFFFFF)
    data = text.encode("utf-16-be")
    return struct.pack(">I", len(data)) + data


def scrambled(text):
    return "".join(chr(b ^ KEY) for b in text.encode("utf-8"))


def byte_text(data):
    return "".join(chr(b) for b in data)


def seal(key, clear):
    if not clear:
        return ""
    nonce = os.urandom(12)
    body = nonce + AESGCM(key).encrypt(nonce, clear.encode("utf-8"), None)
    return "sealed1:" + base64.b64encode(body).decode("ascii")


def unseal(key, sealed):
    if not sealed.startswith("sealed1:"):
        return ""
    body = base64.b64decode(sealed[8:])
    return AESGCM(key).decrypt(body[:12], body[12:], None).decode("utf-8")


def read_text(data, at):
    (count,) = struct.unpack_from(">I", data, at)
    at += 4
    if count == 0xFFFFFFFF:
        return None, at
    return data[at:at + count].decode("utf-16-be"), at + count


def unscramble(text):
    return bytes(ord(c) ^ KEY for c in text).decode("utf-8")


def main():
    what, path, key_file = sys.argv[1:4]
    with open(key_file, "rb") as f:
        key = f.read()
    if what == "write":
        account, password, join_name = sys.argv[4:7]
        rooms = sys.argv[7:]
        out = text_record(scrambled(account))
        out += text_record(byte_text(seal(key, password).encode("ascii")))
        out += text_record(join_name)
        out += struct.pack(">i", len(rooms))
        for room in rooms:
            out += text_record(scrambled(room))
        with open(path, "wb") as f:
            f.write(out)
        return
    with open(path, "rb") as f:
        data = f.read()
    account, at = read_text(data, 0)
    sealed, at = read_text(data, at)
    join_name, at = read_text(data, at)
    (count,) = struct.unpack_from(">i", data, at)
    at += 4
    rooms = []
    for _ in range(count):
        room, at = read_text(data, at)
        rooms.append(unscramble(room))
    sealed_text = bytes(ord(c) for c in sealed).decode("ascii")
    json.dump({"account": unscramble(account), "sealed": sealed_text,
               "password": unseal(key, sealed_text), "join_name": join_name,
               "rooms": rooms, "rest": len(data) - at}, sys.stdout,
              ensure_ascii=False)


if __name__ == "__main__":
    main()
