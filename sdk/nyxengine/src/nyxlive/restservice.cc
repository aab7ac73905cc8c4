#include "src/nyxlive/restservice.h"

#include <mutex>

#include <json/json.h>

#include "nyx/nyx_engine.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxlive/restreply.h"

namespace rtcimp {

RestService::~RestService() {
  shutdownService();
}

int RestService::initService(vexo::nyx::INYXEngine* engine) {
  if (const int invalid = InputPointArgValid(engine))
    return invalid;
  m_engine = engine;
  NYXEngineImp* imp = dynamic_cast<NYXEngineImp*>(engine);
  if (!imp) {
    RTLOG_F(LS_ERROR) << " Failed: " << "!NYXEngineImp";
    return 1008;
  }
  return initRestFul(imp->mcuConfig().restUri, imp);
}

void RestService::shutdownService() {
  if (m_shutDown)
    return;
  m_shutDown = true;
  // Requests belong to the request thread, and their completions run there:
  // ended there, none is half handled meanwhile, and none outlives that
  // thread's sockets (the engine deletes the thread soon after).
  auto end = [this] {
    endPendingRequests();
    return uninitRestFul();
  };
  rtcbase::RtThread* work = requestThread();
  if (work && !work->isCurrent()) {
    rtcbase::RtFunctorMessageHandler<int, std::function<int()>> cancel(
        std::function<int()>{end});
    work->Send(&cancel);
  } else {
    end();
  }
  for (rtcbase::RtThread* thread : {workThread(), mainThread(), signalThread()}) {
    if (thread)
      thread->ClearInvoke(this);
  }
  uninitModule();
}

void RestService::bindForListener(bool hasListener) {
  if (!hasListener) {
    uninitModule();
    return;
  }
  if (!isModuleInited())
    initModule(rtcbase::RtThread::sdkThread(), rtcbase::RtThread::mainThread());
}

int RestService::checkReady(const char* function) {
  if (!isWorking()) {
    RTLOG_F(LS_ERROR) << function << " Failed: " << "!isAuthing()";
    return 1015;
  }
  if (!m_engine) {
    RTLOG_F(LS_ERROR) << function << " Failed: " << "!m_nyxengine";
    return 1015;
  }
  return 0;
}

int RestService::buildPath(const std::string& base,
                           const Query& query,
                           std::string* path) {
  std::string result = base;
  char separator = '?';
  for (const auto& param : query) {
    result += separator;
    result += param.first + "=" + transform(param.second);
    separator = '&';
  }
  if (result.size() > kMaxPath) {
    RTLOG_F(LS_ERROR) << " Failed: " << "path.size() > " << kMaxPath;
    path->clear();
    return 1008;
  }
  *path = result;
  return 0;
}

std::string RestService::maskUrl(const std::string& url) {
  if (url.empty())
    return url;
  const size_t scheme = url.find("://");
  const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t hostEnd = url.find_first_of("/?#", hostStart);
  if (hostEnd == std::string::npos)
    return url;
  if (url[hostEnd] != '/')
    return url.substr(0, hostEnd) + "/***";
  const size_t appEnd = url.find_first_of("/?#", hostEnd + 1);
  if (appEnd == std::string::npos)
    return url.substr(0, hostEnd + 1) + "***";
  return url.substr(0, appEnd + 1) + "***";
}

int RestService::startRequest(
    const std::string& path,
    uint32_t callId,
    const std::string& contentType,
    const std::string& body,
    void* userData,
    const std::function<void(rtcbase::RtHttpRequest*)>& handler) {
  rtcbase::RtHttpRequest* request =
      contentType.empty() ? createHttpRequest(path, callId)
                          : createHttpRequest(path, callId, contentType, body);
  request->set_userData(userData);
  const int result = request->start(rtcbase::RtHttpRequest::Callback(
      [handler](rtcbase::RtHttpRequest* r) { handler(r); }));
  if (result != 0) {
    request->set_userData(nullptr);
    removeRequest(request);
  }
  return result;
}

int RestService::takeReply(rtcbase::RtHttpRequest* request, Json::Value* data) {
  std::string err;
  const std::string body = request->response();
  const int result =
      readRestEnvelope(request->isSuccessful(), body, data, &err);
  if (result == 1014) {
    RTLOG_F(LS_ERROR) << "request.path=" << maskPath(request->path());
    // A failing reply may carry stream keys or tokens: its status and its
    // length are logged, never its text.
    RTLOG_F(LS_ERROR) << "request failed or response parse failed. scode="
                      << request->getSCode() << ",length=" << body.size();
  } else if (result != 0) {
    RTLOG_F(LS_ERROR) << "request.path=" << maskPath(request->path());
    RTLOG_F(LS_ERROR) << "errMsg=" << err;
  }
  return result;
}

void RestService::post(const std::function<void()>& call) {
  if (rtcbase::RtThread* signal = signalThread())
    m_invoker->InvokeAsync(signal, call);
}

}  // namespace rtcimp
