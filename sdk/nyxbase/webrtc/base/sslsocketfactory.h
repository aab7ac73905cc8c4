#pragma once

#include <string>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/proxyinfo.h"
#include "webrtc/base/socketadapters.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/socketfactory.h"

namespace rtc {

class AutoDetectProxy;
class SignalThread;

// Makes client sockets that may cross a proxy and may be secured: over a
// base factory's socket it stacks, as the settings ask, traffic logging, a
// proxy tunnel (HTTPS CONNECT or SOCKS5), TLS and logging of the clear
// text. With proxy auto-detection on, the socket it hands out detects the
// proxy when it is connected, stores the result here and only then builds
// the real stack.
class SslSocketFactory : public SocketFactory {
 public:
  // |factory| (not owned) makes the sockets at the bottom of the stack.
  SslSocketFactory(SocketFactory* factory, const std::string& user_agent);
  ~SslSocketFactory() override;

  void SetAutoDetectProxy(bool autodetect) { autodetect_proxy_ = autodetect; }
  // Uses |proxy| from now on; auto-detection is switched off.
  void SetProxy(const ProxyInfo& proxy) {
    autodetect_proxy_ = false;
    proxy_ = proxy;
  }
  bool autodetect_proxy() const { return autodetect_proxy_; }
  const ProxyInfo& proxy() const { return proxy_; }

  // Secures new sockets with TLS towards |hostname|; DisableSSL: plain.
  void UseSSL(const char* hostname) { hostname_ = hostname ? hostname : ""; }
  void DisableSSL() { hostname_.clear(); }
  // Tunnels with CONNECT through an HTTPS proxy even to port 80.
  void SetForceConnect(bool force) { force_connect_ = force; }
  // An empty |label| logs nothing. With |binary_mode| the bytes on the
  // wire are logged in hex, otherwise the clear text above TLS.
  void SetLogging(LoggingSeverity level,
                  const std::string& label,
                  bool binary_mode = false) {
    logging_level_ = level;
    logging_label_ = label;
    binary_mode_ = binary_mode;
  }
  // Off by default: certificate problems fail the connection.
  void SetIgnoreCertErrors(bool ignore) { ignore_bad_cert_ = ignore; }
  // A PEM file of the operator's own root certificate(s), trusted for TLS
  // besides the system store. Empty (the default): the process-wide file of
  // SSLAdapter::SetTrustedRootCertificateFile.
  void SetRootCertificateFile(const std::string& path) {
    root_certificate_file_ = path;
  }

  // SocketFactory. Plain sockets of the base factory carry no layers.
  Socket* CreateSocket(int type) override;
  Socket* CreateSocket(int family, int type) override;
  AsyncSocket* CreateAsyncSocket(int type) override;
  AsyncSocket* CreateAsyncSocket(int family, int type) override;

  // The stack for |proxy|, without auto-detection; null on failure.
  AsyncSocket* CreateProxySocket(const ProxyInfo& proxy, int family, int type);

 private:
  friend class ProxySocketAdapter;

  SocketFactory* factory_;
  std::string agent_;
  bool autodetect_proxy_;
  bool force_connect_;
  ProxyInfo proxy_;
  std::string hostname_;
  std::string logging_label_;
  LoggingSeverity logging_level_;
  bool binary_mode_;
  bool ignore_bad_cert_;
  std::string root_certificate_file_;

  RTC_DISALLOW_COPY_AND_ASSIGN(SslSocketFactory);
};

// The socket of a factory with auto-detection on: Connect starts the
// detection; its result goes to the factory, which builds the real stack;
// this adapter attaches it and connects it. The factory must outlive it.
class ProxySocketAdapter : public AsyncSocketAdapter {
 public:
  ProxySocketAdapter(SslSocketFactory* factory, int family, int type);
  ~ProxySocketAdapter() override;

  int Connect(const SocketAddress& addr) override;
  int GetError() const override;
  ConnState GetState() const override;
  int Close() override;

 private:
  void OnProxyDetectionComplete(SignalThread* thread);

  SslSocketFactory* factory_;
  int family_;
  int type_;
  SocketAddress remote_;
  AutoDetectProxy* detect_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ProxySocketAdapter);
};

}  // namespace rtc
