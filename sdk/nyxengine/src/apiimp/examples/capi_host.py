#!/usr/bin/python3
"""The C host's steps through ctypes: init with a token, pump until
onInitResult on the initialising thread, a room with its chat, uninit.

  capi_host.py LIBRARY SERVER_URL ROOM_ID [USER_ID ping|pong]

With a user id it also joins the room and exchanges a chat message with a
second host, as the C host does; without one it makes a user record through
the record service and reads it back with its urls.
"""
import ctypes
import sys
import threading

INIT = ctypes.CFUNCTYPE(None, ctypes.c_int)
VOIDP = ctypes.c_void_p


class EngineCallback(ctypes.Structure):
    _fields_ = [("onInitResult", INIT), ("onUninitResult", INIT)] + [
        ("entry%d" % i, VOIDP) for i in range(6)]


class Message(ctypes.Structure):
    _fields_ = [("time", ctypes.c_uint32), ("fromId", ctypes.c_char * 40),
                ("fromName", ctypes.c_char * 32),
                ("message", ctypes.c_char * 256)]


class User(ctypes.Structure):
    _fields_ = [("userId", ctypes.c_char * 40),
                ("userName", ctypes.c_char * 32),
                ("userData", ctypes.c_char * 128),
                ("status", ctypes.c_uint32)]


MESSAGE = ctypes.CFUNCTYPE(None, VOIDP, ctypes.POINTER(Message))
JOIN_ENTRY = ctypes.CFUNCTYPE(None, VOIDP, ctypes.c_int)
JOINED = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_int)


class RecordInfo(ctypes.Structure):
    _fields_ = [("id", ctypes.c_char * 256), ("name", ctypes.c_char * 64),
                ("description", ctypes.c_char * 128),
                ("tags", ctypes.c_char * 128), ("userId", ctypes.c_char * 40),
                ("fileType", ctypes.c_int32), ("audioType", ctypes.c_int32),
                ("videoType", ctypes.c_int32), ("size", ctypes.c_int64),
                ("createTime", ctypes.c_char * 64),
                ("duration", ctypes.c_int64), ("status", ctypes.c_int32),
                ("roomId", ctypes.c_char * 64), ("url", ctypes.c_char * 256),
                ("urls", ctypes.POINTER(ctypes.c_char_p)),
                ("urlCount", ctypes.c_uint32)]


RECORD = ctypes.CFUNCTYPE(None, ctypes.c_uint, ctypes.c_int,
                          ctypes.POINTER(RecordInfo))


class RecordCallback(ctypes.Structure):
    _fields_ = [("onCreateRecord", VOIDP), ("onSelectMedia", VOIDP),
                ("onCreateUserRecord", RECORD), ("onStopRecord", VOIDP),
                ("onRecordInfo", RECORD), ("onRecordInfos", VOIDP),
                ("onDeleteRecord", VOIDP)]


class ChatCallback(ctypes.Structure):
    _fields_ = [("onPublicMessage", MESSAGE), ("onPrivateMessage", VOIDP)]


class RoomCallback(ctypes.Structure):
    _fields_ = [("onJoinResult", JOIN_ENTRY)] + [
        ("entry%d" % i, VOIDP) for i in range(7)]


def pump_until(lib, done, ms):
    for _ in range(ms // 10):
        if done():
            return
        lib.nyx_hostloop_pump(10)


def check(what, rv):
    print("%s: %d" % (what, rv), flush=True)
    if rv != 0:
        sys.exit(1)


def record_round_trip(lib, room_id):
    """Creates a user record of |room_id| and reads it back; the records
    given to the callbacks live only during them, so their texts are
    copied."""
    answers = []

    def copy(kind, call_id, result, info):
        record = None
        if info:
            record = {"id": info.contents.id.decode(),
                      "name": info.contents.name.decode(),
                      "urls": [info.contents.urls[i].decode()
                               for i in range(info.contents.urlCount)]}
        answers.append((kind, call_id, result, record))
        print("%s:" % kind, answers[-1], flush=True)

    @RECORD
    def on_created(call_id, result, info):
        copy("onCreateUserRecord", call_id, result, info)

    @RECORD
    def on_info(call_id, result, info):
        copy("onRecordInfo", call_id, result, info)

    table = RecordCallback(onCreateUserRecord=on_created, onRecordInfo=on_info)
    check("record init", lib.nyx_record_init(ctypes.byref(table)))
    info = RecordInfo(name=b"py-host-record", roomId=room_id,
                      userId=b"py-host", audioType=1, videoType=1)
    call_id = ctypes.c_uint(0)
    check("create user record", lib.nyx_record_createUserRecord(
        ctypes.byref(call_id), ctypes.byref(info)))
    pump_until(lib, lambda: answers, 5000)
    if (len(answers) != 1 or answers[0][1:3] != (call_id.value, 0) or
            call_id.value == 0 or not answers[0][3]["id"]):
        sys.exit(1)
    record_id = answers[0][3]["id"]
    call_id = ctypes.c_uint(0)
    check("get record", lib.nyx_record_getRecordInfo(ctypes.byref(call_id),
                                                     record_id.encode()))
    pump_until(lib, lambda: len(answers) > 1, 5000)
    if len(answers) != 2 or answers[1][2] != 0:
        sys.exit(1)
    record = answers[1][3]
    if (record["id"] != record_id or record["name"] != "py-host-record" or
            not record["urls"] or
            not all(record_id in url for url in record["urls"])):
        sys.exit(1)
    check("record uninit", lib.nyx_record_uninit())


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
    if len(sys.argv) == 4:
        record_round_trip(lib, room_id)
    joins = []

    @JOIN_ENTRY
    def on_join_result(_room, result):
        joins.append(("entry", result, threading.get_ident() == main_thread))

    @JOINED
    def on_joined(joined_id, result):
        joins.append(("once", joined_id.decode(), result))

    messages = []

    @MESSAGE
    def on_message(_chat, message):
        messages.append((message.contents.fromId.decode(),
                         message.contents.message.decode()))
        print("message from %s: %s" % messages[-1], flush=True)

    room_table = RoomCallback(onJoinResult=on_join_result)
    room = VOIDP()
    check("room", lib.nyx_room_init(room_id, ctypes.byref(room_table),
                                    ctypes.byref(room)))
    buf = ctypes.create_string_buffer(64)
    size = ctypes.c_uint(len(buf))
    check("room id", lib.nyx_room_getRoomId(room, buf, ctypes.byref(size)))
    if buf.value != room_id:
        sys.exit(1)
    chat = VOIDP()
    chat_table = ChatCallback(onPublicMessage=on_message)
    check("chat", lib.nyx_chat_init(room, ctypes.byref(chat_table),
                                    ctypes.byref(chat)))
    if len(sys.argv) == 6:
        user_id, role = sys.argv[4].encode(), sys.argv[5]
        user = User(userId=user_id, userName=user_id)
        check("join", lib.nyx_room_join(room, ctypes.byref(user), None,
                                        on_joined))
        pump_until(lib, lambda: len(joins) >= 2, 10000)
        print("joins:", joins, flush=True)
        if joins != [("once", room_id.decode(), 0), ("entry", 0, True)]:
            sys.exit(1)
        if role == "ping":
            for _ in range(120):
                if messages:
                    break
                lib.nyx_chat_sendPublicMessage(chat, b"ping", 4)
                pump_until(lib, lambda: messages, 500)
        else:
            pump_until(lib, lambda: messages, 90000)
            if messages:
                check("answer", lib.nyx_chat_sendPublicMessage(chat, b"pong",
                                                               4))
            # The other host reads the participants (slowly under
            # valgrind) and says bye: stay in the room until then.
            pump_until(lib, lambda: any(text == "bye" for _, text in messages),
                       120000)
        if not messages:
            sys.exit(1)
        check("leave", lib.nyx_room_leave(room, 0))
    check("room uninit", lib.nyx_room_uninit(room))
    check("uninit", lib.nyx_engine_uninit())


if __name__ == "__main__":
    main()
