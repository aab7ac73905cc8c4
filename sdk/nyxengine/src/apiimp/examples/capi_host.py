#!/usr/bin/python3
"""The C host's steps through ctypes: init with a token, pump until
onInitResult on the initialising thread, a room with its chat, uninit.

  capi_host.py LIBRARY SERVER_URL ROOM_ID
"""
import ctypes
import sys
import threading

INIT = ctypes.CFUNCTYPE(None, ctypes.c_int)
VOIDP = ctypes.c_void_p


class EngineCallback(ctypes.Structure):
    _fields_ = [("onInitResult", INIT), ("onUninitResult", INIT)] + [
        ("entry%d" % i, VOIDP) for i in range(6)]


class ChatCallback(ctypes.Structure):
    _fields_ = [("onPublicMessage", VOIDP), ("onPrivateMessage", VOIDP)]


def check(what, rv):
    print("%s: %d" % (what, rv), flush=True)
    if rv != 0:
        sys.exit(1)


def main():
    lib = ctypes.CDLL(sys.argv[1])
    url, room_id = sys.argv[2].encode(), sys.argv[3].encode()
    main_thread = threading.get_ident()
    heard = []

    @INIT
    def on_init(result):
        heard.append((result, threading.get_ident() == main_thread))

    table = EngineCallback(onInitResult=on_init)
    check("init", lib.nyx_engine_initWithToken(ctypes.byref(table), url,
                                               b"py-host-token"))
    for _ in range(500):
        if heard:
            break
        lib.nyx_hostloop_pump(10)
    print("onInitResult:", heard, flush=True)
    if heard != [(0, True)]:
        sys.exit(1)
    room = VOIDP()
    check("room", lib.nyx_room_init(room_id, None, ctypes.byref(room)))
    buf = ctypes.create_string_buffer(64)
    size = ctypes.c_uint(len(buf))
    check("room id", lib.nyx_room_getRoomId(room, buf, ctypes.byref(size)))
    if buf.value != room_id:
        sys.exit(1)
    chat = VOIDP()
    check("chat", lib.nyx_chat_init(room, ctypes.byref(ChatCallback()),
                                    ctypes.byref(chat)))
    check("room uninit", lib.nyx_room_uninit(room))
    check("uninit", lib.nyx_engine_uninit())


if __name__ == "__main__":
    main()
