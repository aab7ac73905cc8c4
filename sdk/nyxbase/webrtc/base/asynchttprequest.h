#pragma once

#include <stdint.h>

#include <string>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/httpclient.h"
#include "webrtc/base/httpcommon.h"
#include "webrtc/base/signalthread.h"
#include "webrtc/base/socketpool.h"
#include "webrtc/base/sslsocketfactory.h"

namespace rtc {

// One HTTP request as a signal thread: all network work runs on the thread
// that created it (which must run a message loop), so it needs no worker
// thread of its own (kOnMainLoop), and SignalWorkDone on the creating
// thread ends it. Connections go
// through a proxy and SSL socket factory over the creating thread's socket
// server and a pool that keeps one connection for the next request.
//
//   AsyncHttpRequest* req = new AsyncHttpRequest("SDK");
//   req->set_host("example.com");
//   req->request().path = "/rooms";
//   req->response().setBody(new MemoryStream);
//   req->SignalWorkDone.connect(this, &Me::OnDone);
//   req->Start();            // later: req->Release() or req->Destroy(true)
class AsyncHttpRequest : public SignalThread {
 public:
  explicit AsyncHttpRequest(const std::string& user_agent);

  // Milliseconds between Start and the first launch (0: at once).
  int start_delay() const { return start_delay_; }
  void set_start_delay(int delay) { start_delay_ = delay; }

  const std::string& host() const { return host_; }
  void set_host(const std::string& host) { host_ = host; }
  int port() const { return port_; }
  void set_port(int port) { port_ = port; }
  bool secure() const { return secure_; }
  void set_secure(bool secure) { secure_ = secure; }
  // Milliseconds from the launch until the request is given up (30000).
  int timeout() const { return timeout_; }
  void set_timeout(int timeout) { timeout_ = timeout; }

  HttpClient& client() { return client_; }
  HttpRequestMessage& request() { return client_.request(); }
  HttpResponseMessage& response() { return client_.response(); }
  // The code of the last completion; a time-out is HE_OPERATION_CANCELLED.
  HttpErrorCode error() const { return error_; }

  enum {
    MSG_TIMEOUT = SignalThread::ST_MSG_FIRST_AVAILABLE,
    MSG_LAUNCH_REQUEST
  };

 protected:
  ~AsyncHttpRequest() override;

  void OnWorkStart() override;
  void DoWork() override;
  void OnWorkStop() override;
  void OnMessage(Message* message) override;

  void LaunchRequest();
  void OnComplete(HttpClient* client, HttpErrorCode error);

 private:
  int start_delay_;
  std::string host_;
  int port_;
  bool secure_;
  int timeout_;
  SslSocketFactory factory_;
  ReuseSocketPool pool_;
  HttpClient client_;
  HttpErrorCode error_;
  uint32_t created_;
  bool first_launch_;

  RTC_DISALLOW_COPY_AND_ASSIGN(AsyncHttpRequest);
};

}  // namespace rtc
