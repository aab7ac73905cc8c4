// The engine's C functions and the adapter of its listener.

#define NYX_CAPI_SOURCE "../../src/apiimp/nyxengineimp_c.cc"

#include "nyx/nyx_capi_engine.h"

#include <vector>

#include "nyx/nyx_engine.h"
#include "src/apiimp/capi_frame.h"
#include "src/apiimp/capi_records.h"
#include "src/apiimp/capi_services.h"

namespace rtcimp {

class NYXEngineListener : public vexo::nyx::INYXEngine::IListener,
                          public CapiAdapter<NYXEngineCallback> {
 public:
  explicit NYXEngineListener(const NYXEngineCallback* table)
      : CapiAdapter<NYXEngineCallback>(table, nullptr) {}

  void onInitResult(vexo::nyx::Result result) override {
    if (table_.onInitResult)
      table_.onInitResult(result);
  }
  void onUninitResult(vexo::nyx::Result result) override {
    if (table_.onUninitResult)
      table_.onUninitResult(result);
  }
  void onGetRoomResult(vexo::nyx::uint32 callId,
                       vexo::nyx::Result result,
                       const vexo::nyx::RoomInfo& room) override {
    if (!table_.onGetRoomResult)
      return;
    _NYXRoomInfo info;
    NYXRoomInfoInit(&info);
    RoomInfoCpp2C(room, info);
    table_.onGetRoomResult(callId, result, &info);
  }
  void onFindRoomsResult(vexo::nyx::uint32 callId,
                         vexo::nyx::Result result,
                         const vexo::nyx::RoomInfosType& rooms) override {
    if (!table_.onFindRoomsResult)
      return;
    std::vector<_NYXRoomInfo> infos(rooms.size());
    for (size_t i = 0; i < rooms.size(); ++i) {
      NYXRoomInfoInit(&infos[i]);
      RoomInfoCpp2C(rooms[i], infos[i]);
    }
    _NYXRoomInfo* array = infos.empty() ? nullptr : infos.data();
    table_.onFindRoomsResult(callId, result, &array,
                             static_cast<unsigned int>(infos.size()));
  }
  void onScheduleRoomResult(vexo::nyx::uint32 callId,
                            vexo::nyx::Result result,
                            const vexo::RoomId& roomId) override {
    if (table_.onScheduleRoomResult)
      table_.onScheduleRoomResult(callId, result, roomId.c_str());
  }
  void onCancelRoomResult(vexo::nyx::uint32 callId,
                          vexo::nyx::Result result,
                          const vexo::RoomId& roomId) override {
    if (table_.onCancelRoomResult)
      table_.onCancelRoomResult(callId, result, roomId.c_str());
  }
  void onGetUsersCountResult(vexo::nyx::uint32 callId,
                             vexo::nyx::Result result,
                             vexo::nyx::uint32 usersCount,
                             const vexo::RoomId& roomId) override {
    if (table_.onGetUsersCountResult)
      table_.onGetUsersCountResult(callId, result, usersCount, roomId.c_str());
  }
  void onCallOutgoingDeviceResult(vexo::nyx::uint32 callId,
                                  vexo::nyx::Result result,
                                  const vexo::UserId& userId) override {
    if (table_.onCallOutgoingDeviceResult)
      table_.onCallOutgoingDeviceResult(callId, result, userId.c_str());
  }
};

namespace {

AdapterSlot<NYXEngineListener>& EngineSlot() {
  static AdapterSlot<NYXEngineListener>* slot =
      new AdapterSlot<NYXEngineListener>;
  return *slot;
}

vexo::nyx::INYXEngine* Engine() {
  return vexo::nyx::INYXEngine::Instance();
}

void LogInit(const char* function, const NYXEngineCallback* cb) {
  RTLOG(LS_INFO) << function << ": " << "cb:" << static_cast<const void*>(cb)
                 << ",onInit="
                 << reinterpret_cast<void*>(cb ? cb->onInitResult : nullptr)
                 << ",onUninit="
                 << reinterpret_cast<void*>(cb ? cb->onUninitResult : nullptr);
}

// Installs a new adapter and runs |init| with it. The engine's init result
// and its REST results reach the main thread as calls that hold the
// adapter they were made for, and a refused init may have stored the new
// one before it refused: an adapter replaced here is kept, not deleted.
// When the engine refused the new init the previous adapter comes back
// into the slot.
template <typename Init>
int InitWith(const NYXEngineCallback* cb, Init init) {
  std::unique_ptr<NYXEngineListener> next(new NYXEngineListener(cb));
  NYXEngineListener* adapter = next.get();
  std::unique_ptr<NYXEngineListener> previous =
      EngineSlot().exchange(std::move(next));
  const int rv = init(adapter);
  if (rv != 0 && previous)
    RetireServiceAdapter(EngineSlot().exchange(std::move(previous)));
  else
    RetireServiceAdapter(std::move(previous));
  return rv;
}

}  // namespace

}  // namespace rtcimp

using rtcimp::TextOf;

extern "C" {

int nyx_engine_init(const NYXEngineCallback* cb,
                    const char* serverUrl,
                    const char* accessKey,
                    const char* secretKey) {
  rtcimp::LogInit(__func__, cb);
  RTLOG(LS_INFO) << __func__ << ": " << "serverurl:" << TextOf(serverUrl);
  const std::string url = TextOf(serverUrl);
  const std::string access = TextOf(accessKey);
  const std::string secret = TextOf(secretKey);
  return rtcimp::InitWith(cb, [&](rtcimp::NYXEngineListener* adapter) {
    return rtcimp::Engine()->init(adapter, url, access, secret);
  });
}

int nyx_engine_initWithToken(const NYXEngineCallback* cb,
                             const char* serverUrl,
                             const char* token) {
  rtcimp::LogInit(__func__, cb);
  const std::string url = TextOf(serverUrl);
  const std::string text = TextOf(token);
  return rtcimp::InitWith(cb, [&](rtcimp::NYXEngineListener* adapter) {
    return rtcimp::Engine()->init(adapter, url, text);
  });
}

int nyx_engine_initWithOEM(const NYXEngineCallback* cb,
                           const char* serverUrl,
                           const char* oemName) {
  rtcimp::LogInit(__func__, cb);
  const std::string url = TextOf(serverUrl);
  const std::string oem = TextOf(oemName);
  return rtcimp::InitWith(cb, [&](rtcimp::NYXEngineListener* adapter) {
    return rtcimp::Engine()->initWithOEM(adapter, url, oem);
  });
}

int nyx_engine_uninit(void) {
  vexo::nyx::INYXEngine* engine = rtcimp::Engine();
  const int rv = engine->uninit();
  engine->release();
  // The engine is gone, and with it every reference to the adapter.
  rtcimp::EngineSlot().exchange(nullptr);
  return rv;
}

int nyx_engine_isWorking(void) {
  return rtcimp::Engine()->isWorking() ? 1 : 0;
}

int nyx_engine_setLogParams(const char* params, const char* logFile) {
  NYX_CAPI_CHECK_POINT(params);
  NYX_CAPI_CHECK_POINT(logFile);
  return vexo::nyx::INYXEngine::setLogParams(params, logFile);
}

int nyx_engine_getVersion(char* buf, unsigned int* size) {
  NYX_CAPI_CHECK_POINT(buf);
  NYX_CAPI_CHECK_POINT(size);
  return rtcimp::StringCpp2C(vexo::nyx::INYXEngine::getVersion(), buf, *size);
}

int nyx_engine_findRooms(unsigned int* callId, const char* filter) {
  NYX_CAPI_CHECK_POINT(callId);
  NYX_CAPI_CHECK_POINT(filter);
  return rtcimp::Engine()->findRooms(*callId, filter);
}

int nyx_engine_scheduleRoom(unsigned int* callId, const _NYXRoomInfo* room) {
  NYX_CAPI_CHECK_POINT(callId);
  NYX_CAPI_CHECK_POINT(room);
  vexo::nyx::RoomInfo info;
  rtcimp::RoomInfoC2Cpp(*room, info);
  return rtcimp::Engine()->scheduleRoom(*callId, info);
}

int nyx_engine_cancelRoom(unsigned int* callId, const char* roomId) {
  NYX_CAPI_CHECK_POINT(callId);
  NYX_CAPI_CHECK_POINT(roomId);
  return rtcimp::Engine()->cancelRoom(*callId, roomId);
}

int nyx_engine_getRoomByRoomId(unsigned int* callId, const char* roomId) {
  NYX_CAPI_CHECK_POINT(callId);
  NYX_CAPI_CHECK_POINT(roomId);
  return rtcimp::Engine()->getRoomByRoomId(*callId, roomId);
}

int nyx_engine_getRoomByAppRoomId(unsigned int* callId, const char* appRoomId) {
  NYX_CAPI_CHECK_POINT(callId);
  NYX_CAPI_CHECK_POINT(appRoomId);
  return rtcimp::Engine()->getRoomByAppRoomId(*callId, appRoomId);
}

int nyx_engine_getUsersCount(unsigned int* callId, const char* roomId) {
  NYX_CAPI_CHECK_POINT(callId);
  NYX_CAPI_CHECK_POINT(roomId);
  return rtcimp::Engine()->getUsersCount(*callId, roomId);
}

int nyx_engine_getErrorMessage(int code, char* buf, unsigned int* size) {
  NYX_CAPI_CHECK_POINT(buf);
  NYX_CAPI_CHECK_POINT(size);
  return rtcimp::StringCpp2C(vexo::nyx::INYXEngine::getErrorMessage(code), buf,
                             *size);
}

int nyx_engine_setOption(int type, const void* value) {
  NYX_CAPI_CHECK_POINT(value);
  return rtcimp::Engine()->setOption(static_cast<vexo::nyx::EngineOption>(type),
                                     const_cast<void*>(value));
}

int nyx_engine_setOption2(int type, const char* value) {
  NYX_CAPI_CHECK_POINT(value);
  return rtcimp::Engine()->setOption(static_cast<vexo::nyx::EngineOption>(type),
                                     std::string(value));
}

int nyx_engine_getOption(int type, void* value) {
  NYX_CAPI_CHECK_POINT(value);
  return rtcimp::Engine()->getOption(static_cast<vexo::nyx::EngineOption>(type),
                                     value);
}

int nyx_engine_getOption2(int type, char* buf, unsigned int* size) {
  NYX_CAPI_CHECK_POINT(buf);
  NYX_CAPI_CHECK_POINT(size);
  return rtcimp::StringCpp2C(
      rtcimp::Engine()->getOption(static_cast<vexo::nyx::EngineOption>(type)),
      buf, *size);
}

}  // extern "C"
