/*
 * Sends the live operations as HTTP requests and turns the replies into listener callbacks. An
 * operation checks its arguments, asks whether the service is ready, builds a path that carries
 * the access token, settles the call id and starts the request with a handler. When the reply
 * comes, the handler takes it under the module lock, reads it into a record, a list or an id, and
 * posts the outcome to the listener. One process-wide pointer holds the service object, which
 * getLive makes on demand and release deletes.
 */
#include "src/nyxlive/nyxliveimp.h"

#include <atomic>
#include <mutex>
#include <vector>

#include <json/json.h>

#include "nyx/nyx_engine.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/nyxcommon/nyxtostring.h"
#include "src/nyxlive/restreply.h"

namespace vexo {
namespace nyx {

namespace {

// Owns the service object: filled by getLive, emptied by release, null in between.
std::atomic<rtcimp::NYXLiveImp*> g_live{nullptr};

}  // namespace

// The engine is tested before the pointer is looked up, so a null or stopped engine gives null
// even while a service object exists. Otherwise repeated calls return the same object until
// release.
INYXLive* INYXLive::getLive(INYXEngine* engine) {
  if (!engine || !engine->isWorking()) {
    RTLOG_F(LS_ERROR) << "INYXEngine not working.";
    return nullptr;
  }
  if (rtcimp::NYXLiveImp* live = g_live.load())
    return live;
  rtcimp::NYXLiveImp* live = new rtcimp::NYXLiveImp();
  if (const int ret = live->initLive(engine))
    RTLOG_F(LS_ERROR) << "It's a invalid INYXLive object. initLive failed. ret="
                      << ret;
  g_live.store(live);
  return live;
}

// The exchange empties the pointer before the object is destroyed, so a second release gets null,
// and deleting null does nothing.
void INYXLive::release() {
  delete g_live.exchange(nullptr);
}

}  // namespace nyx
}  // namespace vexo

namespace rtcimp {

using vexo::nyx::LiveInfo;

namespace {

// The record as the service's log lines may show it: no stream names or
// keys of its addresses.
std::string LogForm(LiveInfo info) {
  info.publishurl = RestService::maskUrl(info.publishurl);
  info.rtmpurl = RestService::maskUrl(info.rtmpurl);
  info.hlsurl = RestService::maskUrl(info.hlsurl);
  return toString(info);
}

}  // namespace

// Evaluates the check once and returns its code from the enclosing function when it is not 0, so
// it fits only functions that return int. The do-while makes it one statement that needs its
// semicolon.
#define NYX_REST_CHECK(function, check)                              \
  do {                                                              \
    if (const int rv = (check)) {                                   \
      RTLOG_F(LS_ERROR) << function << " Failed: " << "(RT_FAILED(rv))"; \
      return rv;                                                    \
    }                                                               \
  } while (0)

NYXLiveImp::NYXLiveImp() {}

// The shutdown is called here, while this part of the object is still whole: the handlers of
// pending requests hold this pointer and use members that would be gone by the time the base
// destructor runs.
NYXLiveImp::~NYXLiveImp() {
  shutdownService();
}

int NYXLiveImp::initLive(vexo::nyx::INYXEngine* engine) {
  return initService(engine);
}

// Logs and answers 1004 without starting a request: callId keeps the caller's value and no
// callback follows. getPublishedVideos, createLive and selectMedia4Live behave the same way.
int NYXLiveImp::getWorkingRooms(unsigned& callId,
                                unsigned begindex,
                                unsigned ncount) {
  RTLOG_F(LS_INFO) << "callId=" << callId << ",begindex = " << begindex
                   << ",ncount = " << ncount;
  return 1004;
}

int NYXLiveImp::getPublishedVideos(unsigned& callId, const std::string& roomId) {
  RTLOG_F(LS_INFO) << "callId=" << callId << ",roomId=" << roomId;
  return 1004;
}

// Takes the lock the handlers hold while they read m_listener, so a handler sees either the old
// listener or the new one. Null detaches: requests can still be started, but their replies are
// then posted to nobody.
int NYXLiveImp::setListener(IListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(moduleLock());
  RTLOG_F(LS_INFO) << "live m_listener=" << m_listener << ",listener="
                   << listener;
  m_listener = listener;
  bindForListener(listener != nullptr);
  return 0;
}

int NYXLiveImp::createLive(unsigned& callId, const LiveInfo& info) {
  RTLOG_F(LS_INFO) << "callId=" << callId << " " << LogForm(info);
  return 1004;
}

int NYXLiveImp::selectMedia4Live(unsigned& callId,
                                 const std::string& liveId,
                                 const std::string&,
                                 const std::string&) {
  RTLOG_F(LS_INFO) << "callId=" << callId << ",liveId=" << liveId;
  return 1004;
}

int NYXLiveImp::createUserLive(unsigned& callId, const LiveInfo& info) {
  // Hands the same call over to the work thread when it comes from another one. The caller still
  // gets the return value and, through the reference, the call id.
  NYX_REST_ON_WORK(createUserLive(callId, info));
  static const char kFunction[] = "rtcimp::NYXLiveImp::createUserLive";
  RTLOG_F(LS_INFO) << "callId=" << callId;
  NYX_REST_CHECK(kFunction, InputStringArgValid(info.userId));
  NYX_REST_CHECK(kFunction, InputStringArgValid(info.roomId));
  if (const int notReady = checkReady(kFunction))
    return notReady;
  // A path over the length limit ends the call here, before an id is drawn, so a refused call
  // leaves a callId of 0 untouched.
  std::string path;
  if (const int tooLong = buildPath("/nyx/api/live/createUserLive",
                                    {{"accessToken", getToken()}}, &path))
    return tooLong;
  // Zero asks for a new id; a caller's own id, say 77, is kept and comes back in the callback.
  if (callId == 0)
    callId = nextCallId();
  RTLOG_F(LS_INFO) << "callId=" << callId << " " << LogForm(info);
  Json::Value body(Json::objectValue);
  // The record's tags travel under the name tag. Its id and description are not sent, and the
  // addresses go out in full here, unlike in the log line above.
  body["roomId"] = info.roomId;
  body["userId"] = info.userId;
  body["name"] = info.name;
  body["tag"] = info.tags;
  // The cast makes the enum a plain JSON number: ra_user_all goes out as 2.
  body["audioType"] = static_cast<Json::UInt>(info.audioType);
  body["videoType"] = static_cast<Json::UInt>(info.videoType);
  body["publishurl"] = info.publishurl;
  body["rtmpurl"] = info.rtmpurl;
  body["hlsurl"] = info.hlsurl;
  return startRequest(path, callId, "application/json", body.toStyledString(),
                      nullptr, [this](rtcbase::RtHttpRequest* r) {
                        onCreateUserLive_Response(r);
                      });
}

// The common path of stopLive, getLiveInfo and deleteLive, which differ in address, handler and
// drawId. With drawId false a callId of 0 stays 0 and the callback reports 0, so a caller that
// wants to tell such calls apart must pass its own ids.
int NYXLiveImp::idRequest(const char* function,
                          const char* base,
                          unsigned& callId,
                          bool drawId,
                          const std::string& liveId,
                          void (NYXLiveImp::*handler)(rtcbase::RtHttpRequest*)) {
  RTLOG_F(LS_INFO) << function << " callId=" << callId << ",liveId=" << liveId;
  NYX_REST_CHECK(function, InputStringArgValid(liveId));
  if (const int notReady = checkReady(function))
    return notReady;
  std::string path;
  if (const int tooLong = buildPath(
          base, {{"accessToken", getToken()}, {"id", liveId}}, &path))
    return tooLong;
  if (drawId && callId == 0)
    callId = nextCallId();
  // With no content type and no body the request goes out as a GET. The lambda keeps the member
  // pointer and calls it on this object when the reply arrives.
  return startRequest(path, callId, std::string(), std::string(), nullptr,
                      [this, handler](rtcbase::RtHttpRequest* r) {
                        (this->*handler)(r);
                      });
}

int NYXLiveImp::stopLive(unsigned& callId, const std::string& liveId) {
  NYX_REST_ON_WORK(stopLive(callId, liveId));
  return idRequest("rtcimp::NYXLiveImp::stopLive", "/nyx/api/live/stop", callId,
                   false, liveId, &NYXLiveImp::onStopLive_Response);
}

int NYXLiveImp::getLiveInfo(unsigned& callId, const std::string& liveId) {
  NYX_REST_ON_WORK(getLiveInfo(callId, liveId));
  return idRequest("rtcimp::NYXLiveImp::getLiveInfo", "/nyx/api/live/getLive",
                   callId, false, liveId, &NYXLiveImp::onLiveInfo_Response);
}

int NYXLiveImp::deleteLive(unsigned& callId, const std::string& liveId) {
  NYX_REST_ON_WORK(deleteLive(callId, liveId));
  return idRequest("rtcimp::NYXLiveImp::deleteLive", "/nyx/api/live/delete",
                   callId, true, liveId, &NYXLiveImp::onDeleteLive_Response);
}

int NYXLiveImp::findLiveInfos(unsigned& callId,
                              unsigned begindex,
                              unsigned ncount,
                              const std::string& filter) {
  NYX_REST_ON_WORK(findLiveInfos(callId, begindex, ncount, filter));
  static const char kFunction[] = "rtcimp::NYXLiveImp::findLiveInfos";
  RTLOG_F(LS_INFO) << "callId=" << callId << ",begindex=" << begindex
                   << ",ncount=" << ncount << ",filter=" << filter;
  // A count of 0 is refused before a path is built or an id drawn. begindex is not checked.
  if (ncount == 0) {
    RTLOG_F(LS_ERROR) << kFunction << " Failed: " << "ncount <= 0";
    return 1008;
  }
  if (const int notReady = checkReady(kFunction))
    return notReady;
  std::string path;
  // The values are passed raw because buildPath encodes them: the filter "a&b c" becomes
  // a%26b%20c. An empty filter is still sent, as "filter=".
  if (const int tooLong = buildPath(
          "/nyx/api/live/findLives",
          {{"accessToken", getToken()},
           {"begin", std::to_string(static_cast<int>(begindex))},
           {"count", std::to_string(static_cast<int>(ncount))},
           {"filter", filter}},
          &path))
    return tooLong;
  if (callId == 0)
    callId = nextCallId();
  return startRequest(path, callId, std::string(), std::string(), nullptr,
                      [this](rtcbase::RtHttpRequest* r) {
                        onLiveInfos_Response(r);
                      });
}

// Every handler runs under the module lock, on the thread that started the
// request; a reply that comes while the engine is signed out is dropped.
#define NYX_LIVE_TAKE(request, callId, result, data)            \
  std::lock_guard<std::recursive_mutex> lock(moduleLock());          \
  if (!isWorking()) {                                           \
    RTLOG_F(LS_WARNING) << "!isAuthing()";                      \
    removeRequest(request);                                     \
    return;                                                     \
  }                                                             \
  const unsigned callId = static_cast<unsigned>(request->callID()); \
  Json::Value data;                                             \
  int result = takeReply(request, &data);                       \
  removeRequest(request)

// The macro declares the lock, callId, result and data in this scope, and returns early when the
// engine is not working. It reads the call id and the reply before it removes the request, so
// request must not be used after it.
void NYXLiveImp::onCreateUserLive_Response(rtcbase::RtHttpRequest* request) {
  NYX_LIVE_TAKE(request, callId, result, data);
  LiveInfo info;
  // A reply that reports success but whose record cannot be read, such as one with a number for
  // its id, counts as 1014.
  if (result == 0 && !readLiveInfo(data, &info))
    result = 1014;
  // A failed read may have filled some fields already, and a failed call must not show them, so
  // the listener gets a blank record.
  if (result != 0)
    info = LiveInfo();
  // The listener is copied into the closure, which does not touch this object, and is called later
  // from the posted task rather than here under the module lock.
  if (IListener* listener = m_listener)
    post([listener, callId, result, info] {
      listener->onCreateUserLive(callId, result, info);
    });
}

void NYXLiveImp::onLiveInfo_Response(rtcbase::RtHttpRequest* request) {
  NYX_LIVE_TAKE(request, callId, result, data);
  LiveInfo info;
  // A success reply without any data reads as an empty record with result 0, not as an error.
  if (result == 0 && !readLiveInfo(data, &info))
    result = 1014;
  if (result != 0)
    info = LiveInfo();
  if (IListener* listener = m_listener)
    post([listener, callId, result, info] {
      listener->onLiveInfo(callId, result, info);
    });
}

void NYXLiveImp::onLiveInfos_Response(rtcbase::RtHttpRequest* request) {
  NYX_LIVE_TAKE(request, callId, result, data);
  unsigned total = 0, begin = 0;
  std::vector<LiveInfo> infos;
  if (result == 0 && !readLiveInfos(data, &total, &begin, &infos))
    result = 1014;
  // On failure the counts and the list are reset together, so the listener never gets a part of a
  // list or a total without its items.
  if (result != 0) {
    total = begin = 0;
    infos.clear();
  }
  if (IListener* listener = m_listener)
    post([listener, callId, result, total, begin, infos] {
      listener->onLiveInfos(callId, result, total, begin, infos);
    });
}

void NYXLiveImp::onStopLive_Response(rtcbase::RtHttpRequest* request) {
  NYX_LIVE_TAKE(request, callId, result, data);
  std::string id;
  // Only the id is read from the reply; the id the caller asked to stop is not put in its place
  // when the reply has none.
  if (result == 0 && !readReplyId(data, &id))
    result = 1014;
  if (result != 0)
    id.clear();
  if (IListener* listener = m_listener)
    post([listener, callId, result, id] {
      listener->onStopLive(callId, result, id);
    });
}

void NYXLiveImp::onDeleteLive_Response(rtcbase::RtHttpRequest* request) {
  NYX_LIVE_TAKE(request, callId, result, data);
  std::string id;
  // A reply of status 404 arrives here with a nonzero result, so the data is not read and the
  // listener gets 1014 with an empty id.
  if (result == 0 && !readReplyId(data, &id))
    result = 1014;
  if (result != 0)
    id.clear();
  if (IListener* listener = m_listener)
    post([listener, callId, result, id] {
      listener->onDeleteLive(callId, result, id);
    });
}

}  // namespace rtcimp
