// The room's C functions and the adapter of its listener.

#define NYX_CAPI_SOURCE "../../src/apiimp/roomimp_c.cc"

#include "nyx/nyx_capi_room.h"

#include <stdint.h>

#include "nyx/nyx_room.h"
#include "src/apiimp/capi_frame.h"
#include "src/apiimp/capi_records.h"

namespace rtcimp {

class RoomListener : public vexo::nyx::IRoom::IListener,
                     public CapiAdapter<NYXRoomCallback> {
 public:
  RoomListener(const NYXRoomCallback* table,
               vexo::nyx::IRoom* room,
               const std::string& roomId)
      : CapiAdapter<NYXRoomCallback>(table, room), roomId_(roomId) {}
  ~RoomListener() override {}

  // The adapter of |room|; a miss is logged.
  static RoomListener* get(NYXHandle room);

  void setJoinResult(NYXJoinResultCallback onJoined) {
    std::lock_guard<std::mutex> lock(mutex_);
    onJoined_ = onJoined;
  }

  void onJoinResult(vexo::nyx::Result result) override {
    NYXJoinResultCallback once = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::swap(once, onJoined_);
    }
    if (once)
      once(roomId_.c_str(), result);
    if (table_.onJoinResult)
      table_.onJoinResult(handle_, result);
  }
  void onLeaveIndication(vexo::nyx::Result reason,
                         const vexo::UserId& fromId) override {
    if (table_.onLeaveIndication)
      table_.onLeaveIndication(handle_, reason, fromId.c_str());
  }
  void onConnectionStatus(vexo::nyx::ConnectionStatus status) override {
    if (table_.onConnectionStatus)
      table_.onConnectionStatus(handle_, static_cast<int>(status));
  }
  void onPublicData(const char* data,
                    unsigned int len,
                    const vexo::UserId& fromId) override {
    if (table_.onPublicData)
      table_.onPublicData(handle_, data, len, fromId.c_str());
  }
  void onPrivateData(const char* data,
                     unsigned int len,
                     const vexo::UserId& fromId) override {
    if (table_.onPrivateData)
      table_.onPrivateData(handle_, data, len, fromId.c_str());
  }
  void onAppDataNotify(const vexo::String& key,
                       const vexo::String& value) override {
    if (table_.onAppDataNotify)
      table_.onAppDataNotify(handle_, key.c_str(), value.c_str());
  }
  void onRoomStatusNotify(vexo::nyx::RoomStatus status) override {
    if (table_.onRoomStatusNotify)
      table_.onRoomStatusNotify(handle_, static_cast<int>(status));
  }
  void onOutgoingInviteStatusNotify(vexo::nyx::OutgoingInviteType type,
                                    std::string roomId,
                                    std::string sipAddr,
                                    vexo::nyx::OutgoingStatus status,
                                    std::string msg) override {
    if (table_.onOutgoingInviteStatus)
      table_.onOutgoingInviteStatus(handle_, static_cast<int>(type),
                                    roomId.c_str(), sipAddr.c_str(),
                                    static_cast<int>(status), msg.c_str());
  }

  // The inits this adapter stands for (under RoomInitsLock()); the last
  // uninit releases the room and deletes the adapter.
  int inits = 1;

 private:
  const std::string roomId_;
  std::mutex mutex_;
  NYXJoinResultCallback onJoined_ = nullptr;
};

namespace {

AdapterRegistry<RoomListener>& Rooms() {
  static AdapterRegistry<RoomListener>* registry =
      new AdapterRegistry<RoomListener>;
  return *registry;
}

// Guards the init counts of the rooms' adapters: an init and an uninit of
// one room may come from two threads.
std::mutex& RoomInitsLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

vexo::nyx::IRoom* RoomOf(NYXHandle room) {
  return static_cast<vexo::nyx::IRoom*>(room);
}

}  // namespace

RoomListener* RoomListener::get(NYXHandle room) {
  RoomListener* adapter = Rooms().find(room);
  if (!adapter)
    RTLOG(LS_WARNING) << "rtcimp::RoomListener::get" << ": " << "handle="
                      << reinterpret_cast<uintptr_t>(room);
  return adapter;
}

}  // namespace rtcimp

using rtcimp::RoomOf;
using rtcimp::TextOf;

extern "C" {

int nyx_room_init(const char* roomId, const NYXRoomCallback* cb,
                  NYXHandle* room) {
  return nyx_room_initWithUserId(roomId, "", cb, room);
}

int nyx_room_initWithUserId(const char* roomId,
                            const char* userId,
                            const NYXRoomCallback* cb,
                            NYXHandle* room) {
  NYX_CAPI_CHECK_POINT(roomId);
  NYX_CAPI_CHECK_POINT(room);
  const std::string id(roomId);
  // Held from the obtain on: an uninit of the last holder between the two
  // would release the room this init is about to count.
  std::lock_guard<std::mutex> hold(rtcimp::RoomInitsLock());
  vexo::nyx::IRoom* obtained = vexo::nyx::IRoom::obtain(id, TextOf(userId));
  if (!obtained) {
    RTLOG(LS_ERROR) << "nyx_room_initWithUserId" << ": "
                    << "IRoom::obtain failed. roomId=" << id;
    return rtcimp::kCapiMemory;
  }
  *room = obtained;
  // A room inited again keeps the adapter it has (a second one would take
  // its events from the first, and the first's join function would never
  // run) and counts the init: the room stays until its last uninit.
  if (rtcimp::RoomListener* known = rtcimp::Rooms().find(obtained)) {
    ++known->inits;
    return 0;
  }
  rtcimp::RoomListener* adapter = rtcimp::Rooms().add(
      std::unique_ptr<rtcimp::RoomListener>(
          new rtcimp::RoomListener(cb, obtained, id)));
  obtained->setListener(adapter);
  return 0;
}

int nyx_room_uninit(NYXHandle room) {
  NYX_CAPI_CHECK_HANDLE(room);
  std::unique_ptr<rtcimp::RoomListener> adapter;
  {
    std::lock_guard<std::mutex> hold(rtcimp::RoomInitsLock());
    rtcimp::RoomListener* known = rtcimp::Rooms().find(room);
    // A handle no init stands for any more is a room already released.
    if (!known) {
      RTLOG(LS_ERROR) << "nyx_room_uninit: no inited room, handle="
                      << reinterpret_cast<uintptr_t>(room);
      return rtcimp::kCapiWrongStatus;
    }
    if (--known->inits > 0)
      return 0;
    rtcimp::EndRoomModules(room);
    RoomOf(room)->setListener(nullptr);
    RoomOf(room)->release();
    adapter = rtcimp::Rooms().remove(room);
  }
  return 0;
}

static int Join(NYXHandle room,
                const _NYXUser* user,
                const char* password,
                NYXJoinResultCallback onJoined,
                const char* token) {
  vexo::nyx::User member;
  if (user)
    rtcimp::UserC2Cpp(*user, member);
  if (rtcimp::RoomListener* adapter = rtcimp::RoomListener::get(room))
    adapter->setJoinResult(onJoined);
  if (token)
    return RoomOf(room)->join(member, TextOf(password), nullptr, token);
  return RoomOf(room)->join(member, TextOf(password), nullptr);
}

int nyx_room_join(NYXHandle room, const _NYXUser* user, const char* password,
                  NYXJoinResultCallback onJoined) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(user);
  return Join(room, user, password, onJoined, nullptr);
}

int nyx_room_joinWithToken(NYXHandle room, const _NYXUser* user,
                           const char* password,
                           NYXJoinResultCallback onJoined, const char* token) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(user);
  NYX_CAPI_CHECK_POINT(token);
  return Join(room, user, password, onJoined, token);
}

int nyx_room_isWorking(NYXHandle room) {
  NYX_CAPI_CHECK_HANDLE(room);
  return RoomOf(room)->isWorking() ? 1 : 0;
}

int nyx_room_leave(NYXHandle room, int reason) {
  NYX_CAPI_CHECK_HANDLE(room);
  return RoomOf(room)->leave(reason);
}

int nyx_room_close(NYXHandle room) {
  NYX_CAPI_CHECK_HANDLE(room);
  return RoomOf(room)->close();
}

int nyx_room_reJoin(NYXHandle room) {
  NYX_CAPI_CHECK_HANDLE(room);
  return RoomOf(room)->reJoin();
}

int nyx_room_reConnect(NYXHandle room) {
  NYX_CAPI_CHECK_HANDLE(room);
  return RoomOf(room)->reConnect();
}

int nyx_room_kickoutUser(NYXHandle room, int reason, const char* userId) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(userId);
  return RoomOf(room)->kickoutUser(reason, userId);
}

int nyx_room_updateRoomStatus(NYXHandle room, int status) {
  NYX_CAPI_CHECK_HANDLE(room);
  return RoomOf(room)->updateRoomStatus(status);
}

int nyx_room_getRoomStatus(NYXHandle room) {
  NYX_CAPI_CHECK_HANDLE_VALUE(room, 0);
  return RoomOf(room)->getRoomStatus();
}

int nyx_room_getAppData(NYXHandle room, const char* key, char* buf,
                        unsigned int* size) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(key);
  NYX_CAPI_CHECK_POINT(buf);
  NYX_CAPI_CHECK_POINT(size);
  return rtcimp::StringCpp2C(RoomOf(room)->getAppData(key), buf, *size);
}

int nyx_room_updateAppData(NYXHandle room, const char* key,
                           const char* value) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(key);
  NYX_CAPI_CHECK_POINT(value);
  return RoomOf(room)->updateAppData(key, value);
}

#define NYX_ROOM_TEXT_GETTER(name, getter)                          \
  int name(NYXHandle room, char* buf, unsigned int* size) {         \
    NYX_CAPI_CHECK_HANDLE(room);                                    \
    NYX_CAPI_CHECK_POINT(buf);                                      \
    NYX_CAPI_CHECK_POINT(size);                                     \
    return rtcimp::StringCpp2C(RoomOf(room)->getter(), buf, *size); \
  }

NYX_ROOM_TEXT_GETTER(nyx_room_getRoomId, getRoomId)
NYX_ROOM_TEXT_GETTER(nyx_room_getAppRoomId, getAppRoomId)
NYX_ROOM_TEXT_GETTER(nyx_room_getRoomName, getRoomName)
NYX_ROOM_TEXT_GETTER(nyx_room_getRoomTopic, getRoomTopic)

int nyx_room_getRoomInfo(NYXHandle room, _NYXRoomInfo* info) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(info);
  const vexo::nyx::RoomInfo copy = RoomOf(room)->getRoomInfo();
  rtcimp::RoomInfoCpp2C(copy, *info);
  return 0;
}

int nyx_room_sendPublicData(NYXHandle room, const char* data,
                            unsigned int length) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(data);
  return RoomOf(room)->sendPublicData(data, length);
}

int nyx_room_sendPrivateData(NYXHandle room, const char* data,
                             unsigned int length, const char* toUserId) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(data);
  NYX_CAPI_CHECK_POINT(toUserId);
  return RoomOf(room)->sendPrivateData(data, length, toUserId);
}

int nyx_room_enableStats(NYXHandle room, int enable) {
  NYX_CAPI_CHECK_HANDLE(room);
  return RoomOf(room)->enableStats(enable != 0);
}

int nyx_room_getRoomStats(NYXHandle room, NYXRoomStats* stats) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(stats);
  rtcimp::RoomStatsCpp2C(RoomOf(room)->getRoomStats(), *stats);
  return 0;
}

int nyx_room_getMediaStats(NYXHandle room, const char* deviceId,
                           NYXMediaStats* stats) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(deviceId);
  NYX_CAPI_CHECK_POINT(stats);
  rtcimp::MediaStatsCpp2C(RoomOf(room)->getMediaStats(deviceId), *stats);
  return 0;
}

int nyx_room_getAudioStats(NYXHandle room, NYXMediaStats* stats) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(stats);
  rtcimp::MediaStatsCpp2C(RoomOf(room)->getAudioStats(), *stats);
  return 0;
}

int nyx_room_setOption(NYXHandle room, int type, const void* value) {
  NYX_CAPI_CHECK_HANDLE(room);
  return RoomOf(room)->setOption(type, const_cast<void*>(value));
}

int nyx_room_setOption2(NYXHandle room, int type, const char* value) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(value);
  return RoomOf(room)->setOption(type, std::string(value));
}

int nyx_room_getOption(NYXHandle room, int type, void* value) {
  NYX_CAPI_CHECK_HANDLE(room);
  return RoomOf(room)->getOption(type, value);
}

int nyx_room_getOption2(NYXHandle room, int type, char* buf,
                        unsigned int* size) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(buf);
  NYX_CAPI_CHECK_POINT(size);
  return rtcimp::StringCpp2C(RoomOf(room)->getOption(type), buf, *size);
}

}  // extern "C"
