#include "src/nyxlive/nyxoutgoingimp.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <json/json.h>

#include "nyx/nyx_engine.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/nyxlive/restreply.h"

namespace vexo {
namespace nyx {

namespace {

std::atomic<rtcimp::NYXOutgoingImp*> g_outgoing{nullptr};

}  // namespace

INYXOutgoing* INYXOutgoing::getOutgoing(INYXEngine* engine) {
  if (!engine || !engine->isWorking()) {
    RTLOG_F(LS_ERROR) << "vexo::nyx::INYXOutgoing::getOutgoing"
                      << " INYXEngine not working.";
    return nullptr;
  }
  if (rtcimp::NYXOutgoingImp* outgoing = g_outgoing.load())
    return outgoing;
  rtcimp::NYXOutgoingImp* outgoing = new rtcimp::NYXOutgoingImp();
  if (const int ret = outgoing->initImp(engine))
    RTLOG_F(LS_ERROR)
        << "It's a invalid INYXOutgoing object. initImp failed. ret=" << ret;
  g_outgoing.store(outgoing);
  return outgoing;
}

void INYXOutgoing::release() {
  delete g_outgoing.exchange(nullptr);
}

}  // namespace nyx
}  // namespace vexo

namespace rtcimp {

#define NYX_OUT_CHECK(function, check)                                    \
  do {                                                                   \
    if (const int rv = (check)) {                                        \
      RTLOG_F(LS_ERROR) << function << " Failed: " << "(RT_FAILED(rv))"; \
      return rv;                                                         \
    }                                                                    \
  } while (0)

NYXOutgoingImp::NYXOutgoingImp() {
  RTLOG_F(LS_INFO) << "rtcimp::NYXOutgoingImp::NYXOutgoingImp";
}

NYXOutgoingImp::~NYXOutgoingImp() {
  RTLOG_F(LS_INFO) << "rtcimp::NYXOutgoingImp::~NYXOutgoingImp";
  shutdownService();
}

int NYXOutgoingImp::initImp(vexo::nyx::INYXEngine* engine) {
  return initService(engine);
}

int NYXOutgoingImp::setListener(IListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(moduleLock());
  RTLOG_F(LS_INFO) << "outgoing m_listener=" << m_listener << ",listener="
                   << listener;
  m_listener = listener;
  bindForListener(listener != nullptr);
  return 0;
}

std::string NYXOutgoingImp::optionsText(const std::string& loginName,
                                        const std::string& loginPassword,
                                        const std::string& assistAddress) {
  if (loginName.empty())
    return std::string();
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  // Members in this order, which the service expects; jsoncpp would sort
  // the keys of an object.
  auto quoted = [&](const std::string& text) {
    return Json::writeString(writer, Json::Value(text));
  };
  std::string text = "{\"login_name\":" + quoted(loginName) +
                     ",\"login_password\":" + quoted(loginPassword);
  if (!assistAddress.empty())
    text += ",\"assist_address\":" + quoted(assistAddress);
  return text + "}";
}

int NYXOutgoingImp::createOutgoingUser(unsigned& callId,
                                       const std::string& roomId,
                                       const vexo::nyx::User& user,
                                       const std::string& userAddress,
                                       const std::string& loginName,
                                       const std::string& loginPassword,
                                       std::string assistAddress) {
  NYX_REST_ON_WORK(createOutgoingUser(callId, roomId, user, userAddress,
                                      loginName, loginPassword, assistAddress));
  static const char kFunction[] = "rtcimp::NYXOutgoingImp::createOutgoingUser";
  RTLOG_F(LS_INFO) << "roomId=" << roomId << ",userId=" << user.userId
                   << ",user_address=" << userAddress
                   << ",assist_address=" << assistAddress << " this=" << this;
  NYX_OUT_CHECK(kFunction, InputStringArgValid(roomId));
  NYX_OUT_CHECK(kFunction, InputStringArgValid(user.userId));
  NYX_OUT_CHECK(kFunction, InputStringArgValid(userAddress));
  if (const int notReady = checkReady(kFunction))
    return notReady;
  const std::string options =
      optionsText(loginName, loginPassword, assistAddress);
  if (options.size() > kMaxOptions) {
    RTLOG_F(LS_ERROR) << kFunction << " Failed: " << "options.size() > "
                      << kMaxOptions;
    return 1008;
  }
  std::string path;
  if (const int tooLong = buildPath("/nyx/api/outgoing/createOutgoingUser",
                                    {{"accessToken", getToken()},
                                     {"roomId", roomId},
                                     {"userId", user.userId},
                                     {"userName", user.userName},
                                     {"userData", user.userData},
                                     {"userAddress", userAddress},
                                     {"options", options}},
                                    &path))
    return tooLong;
  if (callId == 0)
    callId = nextCallId();
  return startRequest(path, callId, std::string(), std::string(),
                      nullptr,
                      [this, context = Context{roomId, user.userId,
                                               user.userName}](
                          rtcbase::RtHttpRequest* r) {
                        onContextResponse(r, true, context);
                      });
}

int NYXOutgoingImp::destoryOutgoingUser(unsigned& callId,
                                        const std::string& roomId,
                                        const std::string& userId,
                                        const std::string& userAddress) {
  NYX_REST_ON_WORK(destoryOutgoingUser(callId, roomId, userId, userAddress));
  static const char kFunction[] = "rtcimp::NYXOutgoingImp::destoryOutgoingUser";
  RTLOG_F(LS_INFO) << "roomId=" << roomId << ",userId=" << userId
                   << " this=" << this;
  NYX_OUT_CHECK(kFunction, InputStringArgValid(roomId));
  NYX_OUT_CHECK(kFunction, InputStringArgValid(userId));
  if (const int notReady = checkReady(kFunction))
    return notReady;
  std::string path;
  if (const int tooLong = buildPath("/nyx/api/outgoing/destroyOutgoingUser",
                                    {{"accessToken", getToken()},
                                     {"roomId", roomId},
                                     {"userId", userId},
                                     {"userAddress", userAddress}},
                                    &path))
    return tooLong;
  if (callId == 0)
    callId = nextCallId();
  return startRequest(path, callId, std::string(), std::string(),
                      nullptr,
                      [this, context = Context{roomId, userId, userAddress}](
                          rtcbase::RtHttpRequest* r) {
                        onContextResponse(r, false, context);
                      });
}

int NYXOutgoingImp::getOutgoingUsers(unsigned& callId,
                                     const std::string& roomId) {
  NYX_REST_ON_WORK(getOutgoingUsers(callId, roomId));
  static const char kFunction[] = "rtcimp::NYXOutgoingImp::getOutgoingUsers";
  RTLOG_F(LS_INFO) << "roomId=" << roomId << " this=" << this;
  if (const int notReady = checkReady(kFunction))
    return notReady;
  std::string path;
  if (const int tooLong = buildPath(
          "/nyx/api/outgoing/getOutgoingUsers",
          {{"accessToken", getToken()}, {"roomId", roomId}}, &path))
    return tooLong;
  if (callId == 0)
    callId = nextCallId();
  return startRequest(path, callId, std::string(), std::string(), nullptr,
                      [this](rtcbase::RtHttpRequest* r) {
                        onGetOutgoingUsers_Response(r);
                      });
}

void NYXOutgoingImp::onContextResponse(rtcbase::RtHttpRequest* request,
                                       bool create,
                                       const Context& context) {
  if (!request) {
    RTLOG_F(LS_ERROR) << " Assert failed: " << "request";
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(moduleLock());
  if (!isWorking()) {
    RTLOG_F(LS_WARNING) << "!isAuthing()";
    removeRequest(request);
    return;
  }
  const unsigned callId = static_cast<unsigned>(request->callID());
  Json::Value data;
  const int result = takeReply(request, &data);
  removeRequest(request);
  RTLOG_F(LS_INFO) << "listener=" << m_listener << ",roomId="
                   << context.roomId << ",userId=" << context.userId;
  IListener* listener = m_listener;
  if (!listener)
    return;
  const Context copy = context;
  if (create) {
    post([listener, callId, result, copy] {
      listener->onCreateOutgoingUser(callId, result, copy.roomId, copy.userId,
                                     copy.third);
    });
  } else {
    post([listener, callId, result, copy] {
      listener->onDestoryOutgoingUser(callId, result, copy.roomId,
                                      copy.userId, copy.third);
    });
  }
}

void NYXOutgoingImp::onGetOutgoingUsers_Response(
    rtcbase::RtHttpRequest* request) {
  if (!request) {
    RTLOG_F(LS_ERROR) << " Assert failed: " << "request";
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(moduleLock());
  if (!isWorking()) {
    RTLOG_F(LS_WARNING) << "!isAuthing()";
    removeRequest(request);
    return;
  }
  const unsigned callId = static_cast<unsigned>(request->callID());
  Json::Value data;
  int result = takeReply(request, &data);
  removeRequest(request);
  std::string roomId;
  std::vector<vexo::nyx::User> users;
  if (result == 0 && !readOutgoingUsers(data, &roomId, &users))
    result = 1014;
  if (result != 0) {
    roomId.clear();
    users.clear();
  }
  RTLOG_F(LS_INFO) << "listener=" << m_listener << ",roomId=" << roomId
                   << ",users=" << users.size();
  if (IListener* listener = m_listener)
    post([listener, callId, result, roomId, users] {
      listener->onGetOutgoingUsers(callId, result, roomId, users);
    });
}

}  // namespace rtcimp
