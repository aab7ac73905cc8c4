#include "webrtc/base/asynchttprequest.h"

#include "webrtc/base/logging.h"
#include "webrtc/base/proxyinfo.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

namespace rtc {

namespace {

// Failures this soon after construction are taken for a network that is not
// quite ready (an adapter coming up): the request is launched again after a
// pause instead of failing.
const uint32_t kEarlyFailureWindowMs = 990;
const int kRelaunchDelayMs = 450;

SocketFactory* CurrentSocketServer() {
  Thread* thread = Thread::Current();
  return thread ? thread->socketserver() : nullptr;
}

}  // namespace

AsyncHttpRequest::AsyncHttpRequest(const std::string& user_agent)
    : SignalThread(kOnMainLoop),
      start_delay_(0),
      port_(80),
      secure_(false),
      timeout_(30000),
      factory_(CurrentSocketServer(), user_agent),
      pool_(&factory_),
      client_(user_agent, &pool_),
      error_(HE_NONE),
      created_(Time()),
      first_launch_(true) {
  client_.SignalRequestDone.connect(this, &AsyncHttpRequest::OnComplete);
}

AsyncHttpRequest::~AsyncHttpRequest() {}

void AsyncHttpRequest::OnWorkStart() {
  if (start_delay_ <= 0) {
    LaunchRequest();
  } else {
    Thread::Current()->PostDelayed(start_delay_, this, MSG_LAUNCH_REQUEST);
  }
}

void AsyncHttpRequest::OnWorkStop() {
  // The client ends a running exchange silently when it is destroyed with
  // this object.
  LOG_T_F(LS_INFO) << "HttpRequest cancelled";
}

void AsyncHttpRequest::OnComplete(HttpClient* /*client*/, HttpErrorCode error) {
  // Launched again only when that cannot duplicate a non-idempotent request
  // or mix two responses.
  if (error != HE_NONE && Time() - created_ < kEarlyFailureWindowMs &&
      client_.CanResend()) {
    // The time-out armed by the first launch stays: it still bounds the
    // request.
    start_delay_ = kRelaunchDelayMs;
    OnWorkStart();
    return;
  }

  Thread::Current()->Clear(this, MSG_TIMEOUT);

  error_ = error;
  if (error == HE_NONE) {
    LOG_T_F(LS_INFO) << "HttpRequest completed successfully. "
                     << client_.timing();
  } else {
    LOG_T_F(LS_INFO) << "HttpRequest completed with error: " << error << " "
                     << client_.timing();
  }

  FinishWork();
}

void AsyncHttpRequest::OnMessage(Message* message) {
  switch (message->message_id) {
    case MSG_TIMEOUT:
      LOG_T_F(LS_INFO) << "HttpRequest timed out";
      client_.reset();
      FinishWork();
      break;
    case MSG_LAUNCH_REQUEST:
      LaunchRequest();
      break;
    default:
      SignalThread::OnMessage(message);
      break;
  }
}

void AsyncHttpRequest::DoWork() {
  // Never called: all network work happens on the creating thread's loop,
  // so a worker thread would only wait there for the end (FinishWork).
}

void AsyncHttpRequest::LaunchRequest() {
  factory_.SetProxy(ProxyInfo());
  if (secure())
    factory_.UseSSL(host().c_str());

  client_.set_server(SocketAddress(host(), port()), secure());

  if (first_launch_) {
    // The query of the path may carry access tokens.
    LOG_T_F(LS_INFO) << "proxy:" << 0 << ",type:"
                     << "none"
                     << " req:" << host() << HttpPathForLog(request().path);
    first_launch_ = false;
  }

  Thread::Current()->PostDelayed(timeout(), this, MSG_TIMEOUT);

  client_.start();
}

}  // namespace rtc
