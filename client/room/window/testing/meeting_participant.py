#!/usr/bin/python3
"""A headless participant of a meeting: the engine driven through its C
API with ctypes, joining a room with the virtual camera and microphone of
its process (NYX_VIRTUAL_AV) published.

  meeting_participant.py LIBRARY SERVICE_URL ROOM USER_ID USER_NAME

Reports one line per event on standard output: "init R", "joined R",
"user-join ID NAME", "user-leave ID", "appdata KEY VALUE", "leave-indication
REASON ID", "left". Reads commands, one a line, on standard input:
  appdata KEY VALUE   writes the room's application data (VALUE may be
                      empty); answered "wrote KEY R"
  users               "user ID NAME" for each participant, then "users end"
  leave               leaves the room, ends the engine and the program
The end of the input leaves as "leave" does. Every wait is bounded.
"""
import ctypes
import select
import sys

VOIDP = ctypes.c_void_p
INIT = ctypes.CFUNCTYPE(None, ctypes.c_int)


class EngineCallback(ctypes.Structure):
    _fields_ = [("onInitResult", INIT), ("onUninitResult", INIT)] + [
        ("entry%d" % i, VOIDP) for i in range(6)]


class User(ctypes.Structure):
    _fields_ = [("userId", ctypes.c_char * 40),
                ("userName", ctypes.c_char * 32),
                ("userData", ctypes.c_char * 128),
                ("status", ctypes.c_uint32)]


JOIN_RESULT = ctypes.CFUNCTYPE(None, VOIDP, ctypes.c_int)
LEAVE = ctypes.CFUNCTYPE(None, VOIDP, ctypes.c_int, ctypes.c_char_p)
APP_DATA = ctypes.CFUNCTYPE(None, VOIDP, ctypes.c_char_p, ctypes.c_char_p)
JOINED = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_int)
USER_EVENT = ctypes.CFUNCTYPE(None, VOIDP, ctypes.POINTER(User))


class RoomCallback(ctypes.Structure):
    _fields_ = [("onJoinResult", JOIN_RESULT), ("onLeaveIndication", LEAVE),
                ("onPublicData", VOIDP), ("onPrivateData", VOIDP),
                ("onAppDataNotify", APP_DATA), ("onRoomStatusNotify", VOIDP),
                ("onConnectionStatus", VOIDP),
                ("onOutgoingInviteStatus", VOIDP)]


class UserManagerCallback(ctypes.Structure):
    _fields_ = [("onUserJoinNotify", USER_EVENT),
                ("onUserLeaveNotify", USER_EVENT),
                ("onUserUpdateNotify", VOIDP), ("onUserStatusNotify", VOIDP),
                ("onUserDataNotify", VOIDP)]


def say(*words):
    print(" ".join(str(w) for w in words), flush=True)


def text(raw):
    return raw.decode("utf-8", "replace") if raw else ""


def pump_until(lib, done, ms):
    for _ in range(ms // 10):
        if done():
            return True
        lib.nyx_hostloop_pump(10)
    return done()


def main():
    library, url, room_id, user_id, user_name = sys.argv[1:6]
    lib = ctypes.CDLL(library)
    inits = []

    @INIT
    def on_init(result):
        inits.append(result)

    engine_table = EngineCallback(onInitResult=on_init)
    rv = lib.nyx_engine_initWithToken(ctypes.byref(engine_table),
                                      url.encode(), b"participant-token")
    if rv != 0 or not pump_until(lib, lambda: inits, 20000):
        say("init", rv if rv else "timeout")
        return 1
    say("init", inits[0])
    if inits[0] != 0:
        return 1

    joins = []

    @JOIN_RESULT
    def on_join_result(_room, result):
        joins.append(result)

    @LEAVE
    def on_leave(_room, reason, who):
        say("leave-indication", reason, text(who))

    @APP_DATA
    def on_app_data(_room, key, value):
        say("appdata", text(key), text(value))

    @JOINED
    def on_joined(_room_id, _result):
        pass

    @USER_EVENT
    def on_user_join(_manager, user):
        say("user-join", text(user.contents.userId),
            text(user.contents.userName))

    @USER_EVENT
    def on_user_leave(_manager, user):
        say("user-leave", text(user.contents.userId))

    room_table = RoomCallback(onJoinResult=on_join_result,
                              onLeaveIndication=on_leave,
                              onAppDataNotify=on_app_data)
    room = VOIDP()
    if lib.nyx_room_init(room_id.encode(), ctypes.byref(room_table),
                         ctypes.byref(room)) != 0:
        say("joined", "no-room")
        return 1
    users_table = UserManagerCallback(onUserJoinNotify=on_user_join,
                                      onUserLeaveNotify=on_user_leave)
    users = VOIDP()
    lib.nyx_usermanager_init(room, ctypes.byref(users_table),
                             ctypes.byref(users))
    me = User(userId=user_id.encode(), userName=user_name.encode())
    rv = lib.nyx_room_join(room, ctypes.byref(me), None, on_joined)
    if rv != 0 or not pump_until(lib, lambda: joins, 20000):
        say("joined", rv if rv else "timeout")
        return 1
    say("joined", joins[0])
    if joins[0] != 0:
        return 1

    audio, video = VOIDP(), VOIDP()
    lib.nyx_audio_init(room, None, ctypes.byref(audio))
    say("microphone", lib.nyx_audio_openMicrophone(audio))
    lib.nyx_video_init(room, None, ctypes.byref(video))
    say("camera", lib.nyx_video_publishLocalCamera(video))

    pending = b""
    running = True
    while running:
        if select.select([sys.stdin], [], [], 0)[0]:
            chunk = sys.stdin.buffer.raw.read(4096)
            if not chunk:
                break
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                words = line.decode().split(" ", 2)
                if words[0] == "leave":
                    running = False
                    break
                if words[0] == "appdata" and len(words) >= 2:
                    value = words[2] if len(words) > 2 else ""
                    say("wrote", words[1], lib.nyx_room_updateAppData(
                        room, words[1].encode(), value.encode()))
                elif words[0] == "users":
                    count = lib.nyx_usermanager_getParticipantsCount(users)
                    for i in range(count):
                        u = User()
                        if lib.nyx_usermanager_getParticipant(
                                users, i, ctypes.byref(u)) == 0:
                            say("user", text(u.userId), text(u.userName))
                    say("users", "end")
        lib.nyx_hostloop_pump(10)

    lib.nyx_video_unpublishLocalCamera(video)
    lib.nyx_audio_closeMicrophone(audio)
    lib.nyx_room_leave(room, 0)
    pump_until(lib, lambda: False, 300)
    lib.nyx_usermanager_uninit(users)
    lib.nyx_room_uninit(room)
    lib.nyx_engine_uninit()
    say("left")
    return 0


if __name__ == "__main__":
    sys.exit(main())
