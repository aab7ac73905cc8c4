#pragma once

#include <string>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/proxyinfo.h"
#include "webrtc/base/signalthread.h"

namespace rtc {

class AsyncResolverInterface;
class AsyncSocket;

// Finds out, on a worker thread, whether connections to a server go through
// a proxy and of which kind. The system's settings for the server's URL
// come first; a proxy of unknown kind is then classified by probing it: an
// HTTPS CONNECT, then a SOCKS5 greeting, each with a time-out.
//
//   AutoDetectProxy* detect = new AutoDetectProxy(agent);
//   detect->set_server_url("https://example.com/");
//   detect->SignalWorkDone.connect(this, &Me::OnDone);
//   detect->Start();
//   ... OnDone: use detect->proxy(), then detect->Release().
//
// A proxy host that cannot be resolved counts as no proxy (PROXY_NONE with
// an empty address); one that never answers ends as PROXY_UNKNOWN.
class AutoDetectProxy : public SignalThread {
 public:
  explicit AutoDetectProxy(const std::string& user_agent);

  // The result; read it after SignalWorkDone.
  const ProxyInfo& proxy() const { return proxy_; }

  void set_server_url(const std::string& url) { server_url_ = url; }

  // The public web server named in the CONNECT probe; it must accept TLS
  // on port 443 through an HTTPS proxy. Process-wide.
  static void SetProbeHost(const std::string& host);
  static std::string GetProbeHost();

  void OnMessage(Message* msg) override;

  // Time-outs of one probe: connecting and answering, and the same with the
  // proxy's name to resolve first.
  static constexpr int kProbeTimeoutMs = 2000;
  static constexpr int kResolveProbeTimeoutMs = 4000;

  enum { MSG_TIMEOUT = 1, MSG_UNRESOLVABLE = 2 };

 protected:
  ~AutoDetectProxy() override;

  // Worker thread.
  void DoWork() override;
  void OnWorkStart() override {}
  void OnWorkStop() override {}
  void OnWorkDone() override {}

  // The system's proxy settings for |url| (a long operation: automatic
  // configuration is evaluated).
  virtual bool GetProxySettingsForUrl(const char* agent,
                                      const char* url,
                                      ProxyInfo* proxy);
  // The resolver for a proxy given by host name; released with Destroy.
  virtual AsyncResolverInterface* CreateResolver();

 private:
  void Next();
  bool DoConnect();
  void Complete(ProxyType type);
  void ClearTimers();
  void DropSocket();

  void OnConnectEvent(AsyncSocket* socket);
  void OnReadEvent(AsyncSocket* socket);
  void OnCloseEvent(AsyncSocket* socket, int error);
  void OnResolveResult(AsyncResolverInterface* resolver);

  std::string agent_;
  std::string server_url_;
  ProxyInfo proxy_;
  AsyncResolverInterface* resolver_;
  AsyncSocket* socket_;
  int next_;

  RTC_DISALLOW_COPY_AND_ASSIGN(AutoDetectProxy);
};

}  // namespace rtc
