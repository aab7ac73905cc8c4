#pragma once

// Room administration over the service's REST interface: look a room up by
// its id or the application's id, schedule and cancel rooms, count a room's
// users and call an outside device into a room. Every operation returns at
// once with a result and a call id; the answer comes later with the same
// id, through the callback given with the call or through the engine's
// listener on the engine's signal thread.
//
// Requests are made and answered on the engine's worker thread: calls from
// other threads are carried over there and wait for their result.

#include <stdint.h>

#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <utility>

#include "nyx/nyx_common.h"
#include "nyx/nyx_engine.h"
#include "src/nyxbase/rtasyncinvoker.h"
#include "src/nyxbase/rthttprequest.h"

namespace Json {
class Value;
}

namespace rtcbase {
class RtThread;
}

namespace rtcimp {

class RestFulClient;

class RoomServices {
 public:
  // One registered callback: its call id and either kind of function.
  struct CallbackEntry {
    uint32_t callId = 0;
    vexo::nyx::RoomResultCallback roomFunc = nullptr;
    vexo::nyx::RoomIdResultCallback roomIdFunc = nullptr;
  };

  // |client| is the engine's root client: it makes the requests and gives
  // the token and the working state. |engineLock| serialises the answers
  // with the rest of the engine. Neither is owned.
  RoomServices(RestFulClient* client, std::recursive_mutex* engineLock);
  ~RoomServices();

  // The thread the requests are made on (null: the calling thread).
  void setWorkerThread(rtcbase::RtThread* worker);
  // The listener and the thread its calls are posted to.
  void setListener(vexo::nyx::INYXEngine::IListener* listener,
                   rtcbase::RtThread* signalThread);

  int getRoomByRoomId(uint32_t& callId,
                      const vexo::RoomId& roomId,
                      vexo::nyx::RoomResultCallback func);
  int getRoomByRoomId(uint32_t& callId, const vexo::RoomId& roomId);
  int getRoomByAppRoomId(uint32_t& callId,
                         const vexo::String& appRoomId,
                         vexo::nyx::RoomResultCallback func);
  int getRoomByAppRoomId(uint32_t& callId, const vexo::String& appRoomId);
  // Not offered by the service: 1004, and no answer follows.
  int findRooms(uint32_t& callId, const vexo::String& text);
  int scheduleRoom(uint32_t& callId,
                   const vexo::nyx::RoomInfo& room,
                   vexo::nyx::RoomIdResultCallback func);
  int scheduleRoom(uint32_t& callId, const vexo::nyx::RoomInfo& room);
  int cancelRoom(uint32_t& callId, const vexo::RoomId& roomId);
  int getUsersCount(uint32_t& callId, const vexo::RoomId& roomId);
  int callOutgoingDevice(uint32_t& callId,
                         const vexo::String& name,
                         const vexo::RoomId& roomId,
                         const vexo::String& uri,
                         const vexo::UserId& userId);

  // The entry of |callId| (an empty one when there is none), removed when
  // asked.
  CallbackEntry findCallback(uint32_t callId, bool remove);
  bool hasUsedCallId(uint32_t callId);
  // Forgets every callback and the answers not yet posted: the engine's
  // requests were cancelled, so their ids are free again.
  void clearCallbacks();

  // What a reply with "ret" 0 says of a room, and of a room's users (the
  // first entry of "user_count_list"; 0 and "" without one).
  static vexo::nyx::RoomInfo roomFromReply(const Json::Value& reply);
  static void usersCountFromReply(const Json::Value& reply,
                                  uint32_t* count,
                                  vexo::RoomId* roomId);
  // The room mode from the service's "room_mode" and "room_type".
  static uint32_t roomModeFromReply(uint32_t roomMode,
                                    int64_t serviceMode,
                                    int64_t roomType);

 private:
  typedef void (RoomServices::*Handler)(rtcbase::RtHttpRequest*);

  // Runs |call| on the worker thread and returns its result.
  template <class F>
  int onWorker(const F& call);
  int registerCallback(uint32_t& callId,
                       const CallbackEntry& entry,
                       const std::function<int()>& plainCall);
  int startRequest(uint32_t& callId, const std::string& path, Handler handler);
  // Reads and removes an answered request: its call id and result (and
  // whether the service answered at all). False when nothing is to be
  // reported: the engine no longer works (the call's id is freed) or the
  // request is null.
  bool takeReply(rtcbase::RtHttpRequest* request,
                 uint32_t* callId,
                 int* result,
                 Json::Value* reply,
                 bool* answered);
  // Posts |call| (given the listener) to the signal thread, when a listener
  // is set.
  template <class F>
  void postToListener(const F& call);

  void onGetRoomResponse(rtcbase::RtHttpRequest* request);
  void onScheduleRoomResponse(rtcbase::RtHttpRequest* request);
  void onCancelRoomResponse(rtcbase::RtHttpRequest* request);
  void onGetUsersCountResponse(rtcbase::RtHttpRequest* request);
  void onCallOutgoingDeviceResponse(rtcbase::RtHttpRequest* request);

  RestFulClient* const m_client;
  std::recursive_mutex* const m_engineLock;
  rtcbase::RtThread* m_worker = nullptr;
  vexo::nyx::INYXEngine::IListener* m_listener = nullptr;
  rtcbase::RtThread* m_signalThread = nullptr;
  std::list<CallbackEntry> m_callbacks;  // newest first
  rtcbase::RtAsyncInvoker m_invoker;

  RoomServices(const RoomServices&) = delete;
  RoomServices& operator=(const RoomServices&) = delete;
};

}  // namespace rtcimp
