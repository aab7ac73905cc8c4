#pragma once

// What the live, record and outgoing-device services share: a REST client
// that takes the engine's server and token, bound to the SDK threads once a
// listener is set (work: the SDK worker, where requests are made and
// answered; signal: the SDK main thread, where the listener is called).
//
// Paths carry every query value URL-encoded, the access token included; a
// path longer than 1023 characters is refused (1008) rather than cut.

#include <stdint.h>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "src/nyxbase/rtfunctor.h"
#include "src/nyxbase/rthttprequest.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxcommon/moduleinternal.h"
#include "src/nyxengine/restfulclient.h"

namespace vexo {
namespace nyx {
class INYXEngine;
}
}  // namespace vexo

namespace rtcimp {

class RestService : public RestFulClient, public ModuleInternal {
 public:
  typedef std::vector<std::pair<std::string, std::string>> Query;
  static constexpr size_t kMaxPath = 1023;

  RestService() {}
  ~RestService() override;

  // Takes the engine's REST address and its root client as the parent.
  // 1008 for a null engine or one that is not the engine's own object.
  int initService(vexo::nyx::INYXEngine* engine);
  // Cancels the pending requests, drops undelivered callbacks, unbinds;
  // for good.
  void shutdownService();

  // Binds the threads for a listener, or unbinds for none.
  void bindForListener(bool hasListener);

  // 0 when the engine is signed in and known, else 1015 (logged).
  int checkReady(const char* function);

  // |base| + "?" + name=value&..., values encoded; 1008 when over
  // kMaxPath.
  static int buildPath(const std::string& base,
                       const Query& query,
                       std::string* path);
  // A URL for log lines: scheme, host and first path segment (the RTMP
  // application) kept, the rest "***".
  static std::string maskUrl(const std::string& url);

  // Starts a GET (|body| empty and |contentType| empty) or a POST; the
  // request is dropped again when it cannot start. |userData| goes with the
  // request; |handler| runs on its completion.
  int startRequest(const std::string& path,
                   uint32_t callId,
                   const std::string& contentType,
                   const std::string& body,
                   void* userData,
                   const std::function<void(rtcbase::RtHttpRequest*)>& handler);

  // The outcome of a completed request (0, the service's code, 1014) with
  // "data"; the request leaves the pending list.
  int takeReply(rtcbase::RtHttpRequest* request, Json::Value* data);

  // Posts |call| to the signal thread; dropped when unbound.
  void post(const std::function<void()>& call);

  // The thread requests are made, started and answered on: the work
  // thread, and the SDK worker while unbound too (a request needs a thread
  // that runs a message loop, which the caller's may not have).
  rtcbase::RtThread* requestThread() const {
    rtcbase::RtThread* work = workThread();
    return work ? work : rtcbase::RtThread::sdkThread();
  }

  // Runs |call| on the request thread when not on it already; true then,
  // with its result in |result|.
  template <class F>
  bool onWorkThread(const F& call, int* result) {
    rtcbase::RtThread* work = requestThread();
    if (!work || work->isCurrent())
      return false;
    rtcbase::RtFunctorMessageHandler<int, F> handler(call);
    work->Send(&handler);
    *result = handler.result();
    return true;
  }

  vexo::nyx::INYXEngine* engine() const { return m_engine; }
  // Guards the listener of the derived service.
  std::recursive_mutex& moduleLock() { return *ModuleInternal::m_lock; }

 private:
  vexo::nyx::INYXEngine* m_engine = nullptr;
  bool m_shutDown = false;  // once: the derived destructor, then ours
};

// Carries a public operation over to the work thread, result and all.
#define NYX_REST_ON_WORK(call)                                \
  do {                                                        \
    int marshalled = 0;                                       \
    if (onWorkThread([&] { return call; }, &marshalled))      \
      return marshalled;                                      \
  } while (0)

}  // namespace rtcimp
