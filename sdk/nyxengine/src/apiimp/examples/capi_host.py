#!/usr/bin/python3
"""The C host's steps through ctypes: init with a token, pump until
onInitResult on the initialising thread, a room with its chat, uninit.

  capi_host.py LIBRARY SERVER_URL ROOM_ID [USER_ID ping|pong]
  capi_host.py LIBRARY SERVER_URL ROOM_ID USER_ID meet OTHER_ID

With a user id it also joins the room and exchanges a chat message with a
second host, as the C host does; without one it makes a user record through
the record service and reads it back with its urls.
"""
import ctypes
import select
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


class Device(ctypes.Structure):
    _fields_ = [("id", ctypes.c_char * 256), ("name", ctypes.c_char * 64),
                ("status", ctypes.c_int32)]


class Camera(ctypes.Structure):
    _fields_ = [("device", Device), ("level", ctypes.c_int32),
                ("description", ctypes.c_char * 128),
                ("deviceOptions", ctypes.c_uint32),
                ("publishOptions", ctypes.c_uint32), ("type", ctypes.c_int32)]


def other_camera(lib, video, other):
    """The id of the camera |other| publishes, or None."""
    camera = Camera()
    for i in range(lib.nyx_video_getPublishedCameraCount(video)):
        if lib.nyx_video_getPublishedCamera(video, i,
                                            ctypes.byref(camera)) == 0:
            if camera.device.id.startswith(other + b"_"):
                return camera.device.id
    return None


def meet(lib, room, other):
    """Microphone and camera of the virtual devices, a render on a window
    of our own showing |other|'s camera, until a line or the end of the
    input arrives."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = VOIDP
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [VOIDP]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [
        VOIDP, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x11.XMapWindow.argtypes = [VOIDP, ctypes.c_ulong]
    x11.XSync.argtypes = [VOIDP, ctypes.c_int]
    x11.XDestroyWindow.argtypes = [VOIDP, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [VOIDP]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit(1)
    # Beside the C host's window, which lies at the left.
    window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display),
                                     400, 0, 320, 240, 0, 0, 0)
    x11.XMapWindow(display, window)
    x11.XSync(display, 0)
    audio, video, render = VOIDP(), VOIDP(), VOIDP()
    check("audio", lib.nyx_audio_init(room, None, ctypes.byref(audio)))
    check("microphone", lib.nyx_audio_openMicrophone(audio))
    check("video", lib.nyx_video_init(room, None, ctypes.byref(video)))
    check("camera", lib.nyx_video_publishLocalCamera(video))
    check("render", lib.nyx_render_create(ctypes.byref(render),
                                          VOIDP(window), 0, 0))
    camera = None
    # Up to a minute, as the C host waits.
    for _ in range(600):
        camera = other_camera(lib, video, other)
        if camera:
            break
        pump_until(lib, lambda: False, 100)
    if not camera:
        sys.exit(1)
    check("subscribe", lib.nyx_video_subscribe(video, camera))
    check("attach", lib.nyx_video_attachRender(video, camera, render))
    print("window %d %s" % (window, camera.decode()), flush=True)
    while not select.select([sys.stdin], [], [], 0)[0]:
        lib.nyx_hostloop_pump(10)
    lib.nyx_video_detachRender(video, render)
    lib.nyx_render_destory(render)
    lib.nyx_video_unpublishLocalCamera(video)
    lib.nyx_audio_closeMicrophone(audio)
    x11.XDestroyWindow(display, window)
    x11.XCloseDisplay(display)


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
    if len(sys.argv) == 7:
        # The meeting sends H.264, which the C host's recording checks.
        check("h264", lib.nyx_engine_setOption2(6, b"h264"))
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
    if len(sys.argv) in (6, 7):
        user_id, role = sys.argv[4].encode(), sys.argv[5]
        user = User(userId=user_id, userName=user_id)
        check("join", lib.nyx_room_join(room, ctypes.byref(user), None,
                                        on_joined))
        pump_until(lib, lambda: len(joins) >= 2, 10000)
        print("joins:", joins, flush=True)
        if joins != [("once", room_id.decode(), 0), ("entry", 0, True)]:
            sys.exit(1)
        if role == "meet":
            meet(lib, room, sys.argv[6].encode())
            messages.append(("", ""))
        elif role == "ping":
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
