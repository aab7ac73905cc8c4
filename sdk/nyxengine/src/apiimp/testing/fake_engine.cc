/*
 * Stands in for the engine behind INYXEngine::Instance with one lazily made object that logs calls
 * and answers from a script. Operations that take a call id go through record, which appends a
 * Call, fills in a missing id and returns the scripted result; the inits use it too and then set
 * the working flag. Options, user and system info are kept in plain fields instead. release
 * destroys the object, so script and log start afresh with the next Instance, while the static
 * count of releases carries on.
 */
#include "src/apiimp/testing/fake_engine.h"

namespace rtcimp {
namespace testing {

namespace {
FakeEngine* g_engine = nullptr;
}  // namespace

int FakeEngine::releases = 0;

FakeEngine* FakeEngine::Current() {
  if (!g_engine)
    g_engine = new FakeEngine;
  return g_engine;
}

// Forgets the global pointer before deleting, so the next Current builds a new engine rather than
// handing out a dead one. Pointers obtained earlier are invalid from here on.
void FakeEngine::release() {
  ++releases;
  if (g_engine == this)
    g_engine = nullptr;
  delete this;
}

int FakeEngine::record(const std::string& name,
                       vexo::nyx::uint32& callId,
                       const std::string& first,
                       const std::string& second) {
  Call call;
  call.name = name;
  call.first = first;
  call.second = second;
  // Taken before the id is filled in below, so the log shows what the caller passed. With
  // nextCallId at 7, an incoming 0 is logged as 0 and comes back as 7, while an incoming 5 is
  // logged and stays 5.
  call.callIdIn = callId;
  calls.push_back(call);
  // Happens whatever the scripted result is, and nextCallId does not advance, so two calls in a
  // row that pass 0 both get the same id unless the test changes it.
  if (callId == 0)
    callId = nextCallId;
  return result;
}

int FakeEngine::init(IListener* l,
                     const std::string& serverUrl,
                     const std::string& token) {
  listener = l;
  // init has no call id; a nonzero dummy keeps record from writing one back, and the logged
  // callIdIn of an init is therefore 1.
  vexo::nyx::uint32 none = 1;
  record("init", none, token);
  // record has no parameter for the URL, so it is added to the entry just appended. This must
  // follow record directly, while back() is still that entry.
  calls.back().serverUrl = serverUrl;
  // A scripted failure leaves the engine not working, even if an earlier init had succeeded.
  working = result == 0;
  return result;
}

int FakeEngine::init(IListener* l,
                     const std::string& serverUrl,
                     const std::string& accessKey,
                     const std::string& secretKey) {
  listener = l;
  vexo::nyx::uint32 none = 1;
  record("initWithKeys", none, accessKey, secretKey);
  calls.back().serverUrl = serverUrl;
  working = result == 0;
  return result;
}

int FakeEngine::initWithOEM(IListener* l,
                            const std::string& serverUrl,
                            const std::string& oemName) {
  listener = l;
  vexo::nyx::uint32 none = 1;
  record("initWithOEM", none, oemName);
  calls.back().serverUrl = serverUrl;
  working = result == 0;
  return result;
}

int FakeEngine::uninit() {
  ++uninits;
  // State is dropped whatever the scripted result, so after a failing uninit the engine is also
  // idle and has no listener.
  working = false;
  listener = nullptr;
  return result;
}

int FakeEngine::getRoomByRoomId(vexo::nyx::uint32& callId,
                                const vexo::RoomId& roomId,
                                vexo::nyx::RoomResultCallback) {
  // The callback is not kept or called; the name's suffix is what lets a test tell which overload
  // the wrapper chose.
  return record("getRoomByRoomIdWithCallback", callId, roomId);
}
int FakeEngine::getRoomByRoomId(vexo::nyx::uint32& callId,
                                const vexo::RoomId& roomId) {
  return record("getRoomByRoomId", callId, roomId);
}
int FakeEngine::getRoomByAppRoomId(vexo::nyx::uint32& callId,
                                   const vexo::String& appRoomId,
                                   vexo::nyx::RoomResultCallback) {
  return record("getRoomByAppRoomIdWithCallback", callId, appRoomId);
}
int FakeEngine::getRoomByAppRoomId(vexo::nyx::uint32& callId,
                                   const vexo::String& appRoomId) {
  return record("getRoomByAppRoomId", callId, appRoomId);
}
int FakeEngine::findRooms(vexo::nyx::uint32& callId,
                          const vexo::String& text) {
  return record("findRooms", callId, text);
}
int FakeEngine::scheduleRoom(vexo::nyx::uint32& callId,
                             const vexo::nyx::RoomInfo& room,
                             vexo::nyx::RoomIdResultCallback) {
  // The whole room is kept because the logged call carries only its id.
  lastRoom = room;
  return record("scheduleRoomWithCallback", callId, room.roomId);
}
int FakeEngine::scheduleRoom(vexo::nyx::uint32& callId,
                             const vexo::nyx::RoomInfo& room) {
  lastRoom = room;
  return record("scheduleRoom", callId, room.roomId);
}
int FakeEngine::cancelRoom(vexo::nyx::uint32& callId,
                           const vexo::RoomId& roomId) {
  return record("cancelRoom", callId, roomId);
}
int FakeEngine::getUsersCount(vexo::nyx::uint32& callId,
                              const vexo::RoomId& roomId) {
  return record("getUsersCount", callId, roomId);
}
int FakeEngine::callOutgoingDevice(vexo::nyx::uint32& callId,
                                   const vexo::String& name,
                                   const vexo::RoomId& roomId,
                                   const vexo::String& uri,
                                   const vexo::UserId& userId) {
  const int rv = record("callOutgoingDevice", callId, roomId, uri);
  // Call has no fields for these two, so they share serverUrl: name "desk" and user "u1" are
  // logged as "desk|u1".
  calls.back().serverUrl = name + "|" + userId;
  return rv;
}
void FakeEngine::setSystemInfo(std::string info) {
  systemInfo = info;
}
int FakeEngine::setOption(vexo::nyx::EngineOption option,
                          const std::string& value) {
  lastOption = static_cast<int>(option);
  lastOptionValue = value;
  return result;
}
int FakeEngine::setOption(vexo::nyx::EngineOption option, void*) {
  // The pointer is neither read nor stored, so lastOptionValue still holds the text of the last
  // string overload.
  lastOption = static_cast<int>(option);
  return result;
}
std::string FakeEngine::getOption(vexo::nyx::EngineOption option) {
  lastOption = static_cast<int>(option);
  return optionText;
}
int FakeEngine::getOption(vexo::nyx::EngineOption option, void*) {
  lastOption = static_cast<int>(option);
  return result;
}
int FakeEngine::setUserInfo(const vexo::nyx::User& u) {
  user = u;
  return result;
}

}  // namespace testing
}  // namespace rtcimp

namespace vexo {
namespace nyx {

INYXEngine* INYXEngine::Instance() {
  return rtcimp::testing::FakeEngine::Current();
}

// Knows just two codes; any other, 0 included, gives an empty text.
std::string INYXEngine::getErrorMessage(int code) {
  switch (code) {
    case 1008:
      return "illegal argument";
    case 1019:
      return "need more buff";
    default:
      return "";
  }
}

std::string INYXEngine::getVersion() {
  return "v3.0.2.10 os:linux build:fake";
}

int INYXEngine::setLogParams(const std::string&, const std::string&) {
  return 0;
}

int INYXEngine::uploadLogFile(const std::string&) {
  return 1004;
}

}  // namespace nyx
}  // namespace vexo
