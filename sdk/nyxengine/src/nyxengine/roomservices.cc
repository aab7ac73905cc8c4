#include "src/nyxengine/roomservices.h"

#include <functional>
#include <initializer_list>

#include <json/json.h>

#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/nyxengine/restfulclient.h"

namespace rtcimp {

namespace {

// Request paths with their query fit a buffer of this size; longer ones are
// cut.
const size_t kMaxPathLength = 1023;

// Bits 0 to 19 of a room mode carry the service's room type.
const uint32_t kRoomTypeBits = 0x000FFFFFu;

typedef std::pair<const char*, std::string> Parameter;

// |base| with the parameters as its query, in order, every value
// URL-encoded: tokens are Base64, whose "+" a server reads as a blank.
std::string buildPath(const char* base, std::initializer_list<Parameter> params) {
  std::string path = base;
  char separator = '?';
  for (const Parameter& param : params) {
    path += separator;
    path += param.first;
    path += '=';
    path += RestFulClient::transform(param.second);
    separator = '&';
  }
  if (path.size() > kMaxPathLength)
    path.resize(kMaxPathLength);
  return path;
}

// Runs a call on the thread of an RtThread::Send; 1015 when the send was
// dropped (the thread went away).
template <class F>
class SyncCall : public rtcbase::RtMessageHandler {
 public:
  explicit SyncCall(const F& call) : call_(call) {}
  void OnMessage(rtcbase::RtMessage*) override { result_ = call_(); }
  int result() const { return result_; }

 private:
  const F& call_;
  int result_ = 1015;
};

}  // namespace

RoomServices::RoomServices(RestFulClient* client,
                           std::recursive_mutex* engineLock)
    : m_client(client), m_engineLock(engineLock) {}

RoomServices::~RoomServices() {
  // Answers still queued for the listener go with the services.
  m_invoker.Clear();
}

void RoomServices::setWorkerThread(rtcbase::RtThread* worker) {
  std::lock_guard<std::recursive_mutex> lock(*m_engineLock);
  m_worker = worker;
}

void RoomServices::setListener(vexo::nyx::INYXEngine::IListener* listener,
                               rtcbase::RtThread* signalThread) {
  std::lock_guard<std::recursive_mutex> lock(*m_engineLock);
  m_listener = listener;
  m_signalThread = signalThread;
}

template <class F>
int RoomServices::onWorker(const F& call) {
  SyncCall<F> sync(call);
  m_worker->Send(&sync);
  return sync.result();
}

#define NYX_ON_WORKER(call)                       \
  do {                                            \
    if (m_worker && !m_worker->isCurrent())       \
      return onWorker([&] { return call; });      \
  } while (0)

int RoomServices::registerCallback(uint32_t& callId,
                                   const CallbackEntry& entry,
                                   const std::function<int()>& plainCall) {
  // Registered and started on the worker thread, where the answers arrive:
  // an answer can never come before its entry is stored.
  NYX_ON_WORKER(registerCallback(callId, entry, plainCall));
  {
    std::lock_guard<std::recursive_mutex> lock(*m_engineLock);
    if (callId == 0) {
      RTLOG_F(LS_ERROR) << "(0 == callId)";
      return 1008;
    }
    if (hasUsedCallId(callId)) {
      RTLOG_F(LS_ERROR) << "hasUsedCallId(callId)";
      return 1008;
    }
    if (!entry.roomFunc && !entry.roomIdFunc) {
      RTLOG_F(LS_ERROR) << "(NULL == func)";
      return 1008;
    }
    CallbackEntry stored = entry;
    stored.callId = callId;
    m_callbacks.push_front(stored);
  }
  // Started without the engine lock: the request takes locks of its own,
  // which its completion holds while it takes the engine lock.
  const int result = plainCall();
  if (result != 0)
    findCallback(callId, true);
  return result;
}

int RoomServices::startRequest(uint32_t& callId,
                               const std::string& path,
                               Handler handler) {
  if (callId == 0)
    callId = RestFulClient::nextCallId();
  rtcbase::RtHttpRequest* request = m_client->createHttpRequest(path, callId);
  const int result = request->start(rtcbase::RtHttpRequest::Callback(
      [this, handler](rtcbase::RtHttpRequest* r) { (this->*handler)(r); }));
  if (result != 0)
    m_client->removeRequest(request);
  return result;
}

int RoomServices::getRoomByRoomId(uint32_t& callId,
                                  const vexo::RoomId& roomId,
                                  vexo::nyx::RoomResultCallback func) {
  CallbackEntry entry;
  entry.roomFunc = func;
  return registerCallback(callId, entry,
                          [&] { return getRoomByRoomId(callId, roomId); });
}

int RoomServices::getRoomByRoomId(uint32_t& callId,
                                  const vexo::RoomId& roomId) {
  NYX_ON_WORKER(getRoomByRoomId(callId, roomId));
  RTLOG_F(LS_INFO) << "callId=" << callId << ",roomId=" << roomId;
  if (const int invalid = InputStringArgValid(roomId))
    return invalid;
  if (!m_client->isWorking()) {
    RTLOG_F(LS_ERROR) << "!isWorking()";
    return 1015;
  }
  const std::string path = buildPath(
      "/rtc/room/get",
      {{"access_tocken", m_client->getToken()}, {"room_id", roomId}});
  return startRequest(callId, path, &RoomServices::onGetRoomResponse);
}

int RoomServices::getRoomByAppRoomId(uint32_t& callId,
                                     const vexo::String& appRoomId,
                                     vexo::nyx::RoomResultCallback func) {
  CallbackEntry entry;
  entry.roomFunc = func;
  return registerCallback(callId, entry,
                          [&] { return getRoomByAppRoomId(callId, appRoomId); });
}

int RoomServices::getRoomByAppRoomId(uint32_t& callId,
                                     const vexo::String& appRoomId) {
  NYX_ON_WORKER(getRoomByAppRoomId(callId, appRoomId));
  RTLOG_F(LS_INFO) << "callId=" << callId << ",appRoomId=" << appRoomId;
  if (const int invalid = InputStringArgValid(appRoomId))
    return invalid;
  if (!m_client->isWorking()) {
    RTLOG_F(LS_ERROR) << "!isWorking()";
    return 1015;
  }
  const std::string path = buildPath(
      "/rtc/room/get_by_room_extend_id",
      {{"access_tocken", m_client->getToken()}, {"room_extend_id", appRoomId}});
  return startRequest(callId, path, &RoomServices::onGetRoomResponse);
}

int RoomServices::findRooms(uint32_t& callId, const vexo::String& text) {
  RTLOG_F(LS_INFO) << "callId=" << callId << ",text=" << text
                   << ": function is not implemented";
  return 1004;
}

int RoomServices::scheduleRoom(uint32_t& callId,
                               const vexo::nyx::RoomInfo& room,
                               vexo::nyx::RoomIdResultCallback func) {
  CallbackEntry entry;
  entry.roomIdFunc = func;
  return registerCallback(callId, entry,
                          [&] { return scheduleRoom(callId, room); });
}

int RoomServices::scheduleRoom(uint32_t& callId,
                               const vexo::nyx::RoomInfo& room) {
  NYX_ON_WORKER(scheduleRoom(callId, room));
  RTLOG_F(LS_INFO) << "callId=" << callId << ",roomId=" << room.roomId
                   << ",topic=" << room.topic << ",ownerId=" << room.ownerId
                   << ",voiceActivated=" << room.voiceActivated;
  if (!m_client->isWorking()) {
    RTLOG_F(LS_ERROR) << "!isWorking()";
    return 1015;
  }
  const std::string topic = room.topic.empty() ? "room_Topic" : room.topic;
  const std::string voice = room.voiceActivated ? "true" : "false";
  const std::string token = m_client->getToken();
  const std::string path =
      room.roomId.empty()
          ? buildPath("/sdkapi/v2/room/create",
                      {{"token", token},
                       {"topic", topic},
                       {"user_id", room.ownerId},
                       {"enable_voice_activated", voice}})
          : buildPath("/sdkapi/v2/room/create",
                      {{"token", token},
                       {"topic", topic},
                       {"user_id", room.ownerId},
                       {"enable_voice_activated", voice},
                       {"room_id", room.roomId}});
  RTLOG_F(LS_INFO) << "request str=" << RestFulClient::maskPath(path);
  return startRequest(callId, path, &RoomServices::onScheduleRoomResponse);
}

int RoomServices::cancelRoom(uint32_t& callId, const vexo::RoomId& roomId) {
  NYX_ON_WORKER(cancelRoom(callId, roomId));
  RTLOG_F(LS_INFO) << "callId=" << callId << ",roomId=" << roomId;
  if (const int invalid = InputStringArgValid(roomId))
    return invalid;
  if (!m_client->isWorking()) {
    RTLOG_F(LS_ERROR) << "!isWorking()";
    return 1015;
  }
  const std::string path = buildPath(
      "/rtc/room/del",
      {{"access_tocken", m_client->getToken()}, {"room_id", roomId}});
  return startRequest(callId, path, &RoomServices::onCancelRoomResponse);
}

int RoomServices::getUsersCount(uint32_t& callId,
                                const vexo::RoomId& roomId) {
  NYX_ON_WORKER(getUsersCount(callId, roomId));
  RTLOG_F(LS_INFO) << "callId=" << callId << ",roomId=" << roomId;
  if (const int invalid = InputStringArgValid(roomId))
    return invalid;
  if (!m_client->isWorking()) {
    RTLOG_F(LS_ERROR) << "!isWorking()";
    return 1015;
  }
  const std::string path = buildPath(
      "/rtc/room/get_user_number",
      {{"access_tocken", m_client->getToken()}, {"room_id", roomId}});
  return startRequest(callId, path, &RoomServices::onGetUsersCountResponse);
}

int RoomServices::callOutgoingDevice(uint32_t& callId,
                                     const vexo::String& name,
                                     const vexo::RoomId& roomId,
                                     const vexo::String& uri,
                                     const vexo::UserId& userId) {
  NYX_ON_WORKER(callOutgoingDevice(callId, name, roomId, uri, userId));
  RTLOG_F(LS_INFO) << "callId=" << callId << ",name=" << name
                   << ",roomId=" << roomId << ",uri=" << uri
                   << ",userId=" << userId;
  if (!m_client->isWorking()) {
    RTLOG_F(LS_ERROR) << "!isWorking()";
    return 1015;
  }
  const std::string path = buildPath("/sdkapi/v2/device/call",
                                     {{"token", m_client->getToken()},
                                      {"name", name},
                                      {"room_id", roomId},
                                      {"user_id", userId},
                                      {"uri", uri}});
  RTLOG_F(LS_INFO) << "request str=" << RestFulClient::maskPath(path);
  return startRequest(callId, path,
                      &RoomServices::onCallOutgoingDeviceResponse);
}

#undef NYX_ON_WORKER

RoomServices::CallbackEntry RoomServices::findCallback(uint32_t callId,
                                                       bool remove) {
  std::lock_guard<std::recursive_mutex> lock(*m_engineLock);
  for (auto it = m_callbacks.begin(); it != m_callbacks.end(); ++it) {
    if (it->callId == callId) {
      CallbackEntry entry = *it;
      if (remove)
        m_callbacks.erase(it);
      return entry;
    }
  }
  return CallbackEntry();
}

bool RoomServices::hasUsedCallId(uint32_t callId) {
  return findCallback(callId, false).callId != 0;
}

void RoomServices::clearCallbacks() {
  std::lock_guard<std::recursive_mutex> lock(*m_engineLock);
  m_callbacks.clear();
  m_invoker.Clear();
}

uint32_t RoomServices::roomModeFromReply(uint32_t roomMode,
                                         int64_t serviceMode,
                                         int64_t roomType) {
  if (serviceMode == 1 || serviceMode == 2)
    roomMode |= vexo::nyx::RoomInfo::kMcuRoomBit;
  else if (serviceMode == 3 || serviceMode == 4)
    roomMode &= ~vexo::nyx::RoomInfo::kMcuRoomBit;
  const uint32_t type = static_cast<uint32_t>(roomType) & kRoomTypeBits & ~1u;
  return (roomMode & ~kRoomTypeBits) | type;
}

vexo::nyx::RoomInfo RoomServices::roomFromReply(const Json::Value& reply) {
  vexo::nyx::RoomInfo room;
  room.roomId = RestFulClient::textMember(reply, "room_id");
  room.topic = RestFulClient::textMember(reply, "topic");
  room.roomName = room.topic;
  room.ownerId = RestFulClient::textMember(reply, "owner_id");
  room.hostId = RestFulClient::textMember(reply, "host_id");
  room.hostPassword = RestFulClient::textMember(reply, "host_password");
  room.appRoomId = RestFulClient::textMember(reply, "room_extend_id");
  room.maxAttendee =
      static_cast<uint32_t>(RestFulClient::intMember(reply, "attendee_max"));
  room.maxAudio =
      static_cast<uint32_t>(RestFulClient::intMember(reply, "max_audio"));
  room.maxVideo =
      static_cast<uint32_t>(RestFulClient::intMember(reply, "max_video"));
  room.roomMode = roomModeFromReply(
      room.roomMode, RestFulClient::intMember(reply, "room_mode"),
      RestFulClient::intMember(reply, "room_type"));
  return room;
}

void RoomServices::usersCountFromReply(const Json::Value& reply,
                                       uint32_t* count,
                                       vexo::RoomId* roomId) {
  *count = 0;
  roomId->clear();
  if (!reply.isObject())
    return;
  const Json::Value& list = reply["user_count_list"];
  if (!list.isArray() || list.empty() || !list[0u].isObject())
    return;
  *count = static_cast<uint32_t>(RestFulClient::intMember(list[0u], "user_count"));
  *roomId = RestFulClient::textMember(list[0u], "room_id");
}

bool RoomServices::takeReply(rtcbase::RtHttpRequest* request,
                             uint32_t* callId,
                             int* result,
                             Json::Value* reply,
                             bool* answered) {
  if (!m_client->isWorking()) {
    RTLOG_F(LS_WARNING) << "!isWorking()";
    if (request) {
      // Nobody hears of this call any more: its id is free again.
      findCallback(static_cast<uint32_t>(request->callID()), true);
      m_client->removeRequest(request);
    }
    return false;
  }
  if (!request) {
    RTLOG_F(LS_ERROR) << " Assert failed: " << "request";
    return false;
  }
  *callId = static_cast<uint32_t>(request->callID());
  *result = RestFulClient::readReply(request, reply, answered);
  m_client->removeRequest(request);
  return true;
}

template <class F>
void RoomServices::postToListener(const F& call) {
  if (vexo::nyx::INYXEngine::IListener* listener = m_listener)
    m_invoker.InvokeAsync(m_signalThread, [listener, call] { call(listener); });
}

typedef vexo::nyx::INYXEngine::IListener Listener;

void RoomServices::onGetRoomResponse(rtcbase::RtHttpRequest* request) {
  std::lock_guard<std::recursive_mutex> lock(*m_engineLock);
  uint32_t callId = 0;
  int result = 0;
  Json::Value reply;
  if (!takeReply(request, &callId, &result, &reply, nullptr))
    return;
  const vexo::nyx::RoomInfo room =
      result == 0 ? roomFromReply(reply) : vexo::nyx::RoomInfo();
  const CallbackEntry entry = findCallback(callId, true);
  if (entry.callId != 0) {
    if (entry.roomFunc)
      entry.roomFunc(callId, result, room);
    return;
  }
  postToListener([callId, result, room](Listener* listener) {
    listener->onGetRoomResult(callId, result, room);
  });
}

void RoomServices::onScheduleRoomResponse(rtcbase::RtHttpRequest* request) {
  std::lock_guard<std::recursive_mutex> lock(*m_engineLock);
  uint32_t callId = 0;
  int result = 0;
  Json::Value reply;
  if (!takeReply(request, &callId, &result, &reply, nullptr))
    return;
  const vexo::RoomId roomId =
      result == 0 ? RestFulClient::textMember(reply, "room_id") : std::string();
  const CallbackEntry entry = findCallback(callId, true);
  if (entry.callId != 0) {
    if (entry.roomIdFunc)
      entry.roomIdFunc(callId, result, roomId);
    return;
  }
  postToListener([callId, result, roomId](Listener* listener) {
    listener->onScheduleRoomResult(callId, result, roomId);
  });
}

void RoomServices::onCancelRoomResponse(rtcbase::RtHttpRequest* request) {
  std::lock_guard<std::recursive_mutex> lock(*m_engineLock);
  uint32_t callId = 0;
  int result = 0;
  Json::Value reply;
  if (!takeReply(request, &callId, &result, &reply, nullptr))
    return;
  const vexo::RoomId roomId =
      result == 0 ? RestFulClient::textMember(reply, "room_id") : std::string();
  postToListener([callId, result, roomId](Listener* listener) {
    listener->onCancelRoomResult(callId, result, roomId);
  });
}

void RoomServices::onGetUsersCountResponse(rtcbase::RtHttpRequest* request) {
  std::lock_guard<std::recursive_mutex> lock(*m_engineLock);
  uint32_t callId = 0;
  int result = 0;
  Json::Value reply;
  if (!takeReply(request, &callId, &result, &reply, nullptr))
    return;
  // The full 32-bit count: a large room has more than 65,535 users.
  uint32_t count = 0;
  vexo::RoomId roomId;
  if (result == 0)
    usersCountFromReply(reply, &count, &roomId);
  postToListener([callId, result, count, roomId](Listener* listener) {
    listener->onGetUsersCountResult(callId, result, count, roomId);
  });
}

void RoomServices::onCallOutgoingDeviceResponse(rtcbase::RtHttpRequest* request) {
  std::lock_guard<std::recursive_mutex> lock(*m_engineLock);
  uint32_t callId = 0;
  int result = 0;
  Json::Value reply;
  bool answered = false;
  if (!takeReply(request, &callId, &result, &reply, &answered))
    return;
  // A call that reached no service answer keeps the general failure.
  if (!answered)
    result = 1001;
  vexo::UserId userId;
  if (result == 0) {
    userId = RestFulClient::textMember(reply, "user_id");
    RTLOG_F(LS_INFO) << "callId=" << callId << ",ret=" << result
                     << ",uid=" << userId
                     << ",call_id=" << RestFulClient::textMember(reply, "call_id");
  }
  postToListener([callId, result, userId](Listener* listener) {
    listener->onCallOutgoingDeviceResult(callId, result, userId);
  });
}

}  // namespace rtcimp
