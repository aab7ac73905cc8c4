#include "webrtc/base/sslsocketfactory.h"

#include "webrtc/base/autodetectproxy.h"
#include "webrtc/base/checks.h"
#include "webrtc/base/httpcommon.h"
#include "webrtc/base/ssladapter.h"

namespace rtc {

// ---------------------------------------------------------------------------
// ProxySocketAdapter

ProxySocketAdapter::ProxySocketAdapter(SslSocketFactory* factory,
                                       int family,
                                       int type)
    : AsyncSocketAdapter(nullptr),
      factory_(factory),
      family_(family),
      type_(type),
      detect_(nullptr) {}

ProxySocketAdapter::~ProxySocketAdapter() {
  Close();
}

int ProxySocketAdapter::Connect(const SocketAddress& addr) {
  if (socket_) {
    // The stack exists: a reconnection goes straight to it.
    remote_ = addr;
    return socket_->Connect(addr);
  }
  if (detect_)
    return -1;  // already detecting for an earlier Connect

  remote_ = addr;
  if (remote_.IsAnyIP() && remote_.hostname().empty()) {
    LOG_T_F(LS_ERROR) << "Empty address";
    return -1;
  }
  Url url("/", remote_.HostAsURIString(), remote_.port());
  detect_ = new AutoDetectProxy(factory_->agent_);
  detect_->set_server_url(url.url());
  detect_->SignalWorkDone.connect(
      this, &ProxySocketAdapter::OnProxyDetectionComplete);
  detect_->Start();
  return 0;
}

int ProxySocketAdapter::GetError() const {
  if (socket_)
    return socket_->GetError();
  return detect_ ? kWsaEWouldBlock : kWsaEAddrNotAvail;
}

Socket::ConnState ProxySocketAdapter::GetState() const {
  if (socket_)
    return socket_->GetState();
  return detect_ ? CS_CONNECTING : CS_CLOSED;
}

int ProxySocketAdapter::Close() {
  if (socket_)
    return socket_->Close();
  if (detect_) {
    detect_->Destroy(false);
    detect_ = nullptr;
  }
  return 0;
}

void ProxySocketAdapter::OnProxyDetectionComplete(SignalThread* thread) {
  RTC_DCHECK(detect_ == thread);
  RTC_DCHECK(!socket_);
  // Later sockets of the factory use this result without detecting again.
  factory_->proxy_ = detect_->proxy();
  factory_->autodetect_proxy_ = false;
  LOG_T_F(LS_VERBOSE) << ".factory_=" << factory_;

  AsyncSocket* socket =
      factory_->CreateProxySocket(factory_->proxy_, family_, type_);
  detect_->Release();
  detect_ = nullptr;
  if (!socket) {
    // Nothing to connect: the attempt ends as a connection would that
    // cannot reach its address.
    SignalCloseEvent(this, kWsaEAddrNotAvail);
    return;
  }
  Attach(socket);

  // A socket's Connect returns 0 while the connection is still in progress
  // too, and a stack of layers is not ready before its top layer says so:
  // only a stack that is connected already is reported here; any other
  // raises its own connect event when it is ready.
  if (socket_->Connect(remote_) == 0) {
    if (socket_->GetState() == CS_CONNECTED)
      SignalConnectEvent(this);
  } else if (!socket_->IsBlocking()) {
    SignalCloseEvent(this, socket_->GetError());
  }
}

// ---------------------------------------------------------------------------
// SslSocketFactory

SslSocketFactory::SslSocketFactory(SocketFactory* factory,
                                   const std::string& user_agent)
    : factory_(factory),
      agent_(user_agent),
      autodetect_proxy_(true),
      force_connect_(false),
      logging_level_(LS_VERBOSE),
      binary_mode_(false),
      ignore_bad_cert_(false) {}

SslSocketFactory::~SslSocketFactory() = default;

Socket* SslSocketFactory::CreateSocket(int type) {
  return CreateSocket(kAfInet, type);
}

Socket* SslSocketFactory::CreateSocket(int family, int type) {
  return factory_->CreateSocket(family, type);
}

AsyncSocket* SslSocketFactory::CreateAsyncSocket(int type) {
  return CreateAsyncSocket(kAfInet, type);
}

AsyncSocket* SslSocketFactory::CreateAsyncSocket(int family, int type) {
  if (autodetect_proxy_)
    return new ProxySocketAdapter(this, family, type);
  return CreateProxySocket(proxy_, family, type);
}

AsyncSocket* SslSocketFactory::CreateProxySocket(const ProxyInfo& proxy,
                                                 int family,
                                                 int type) {
  AsyncSocket* socket = factory_->CreateAsyncSocket(family, type);
  if (!socket)
    return nullptr;

  // Binary logging sits at the bottom and sees the bytes on the wire.
  if (!logging_label_.empty() && binary_mode_) {
    socket = new LoggingSocketAdapter(socket, logging_level_,
                                      logging_label_.c_str(), binary_mode_);
    LOG_T_F(LS_VERBOSE) << "logging_label_=" << logging_label_
                        << ",binary_mode_=" << binary_mode_;
  }

  if (proxy.type != PROXY_NONE) {
    AsyncSocket* proxy_socket = nullptr;
    if (proxy.type == PROXY_SOCKS5) {
      proxy_socket = new AsyncSocksProxySocket(socket, proxy.address,
                                               proxy.username, proxy.password);
    } else {
      // PROXY_HTTPS, and PROXY_UNKNOWN tried as one.
      AsyncHttpsProxySocket* http_proxy = new AsyncHttpsProxySocket(
          socket, agent_, proxy.address, proxy.username, proxy.password);
      // TLS needs the tunnel even to port 80.
      http_proxy->SetForceConnect(force_connect_ || !hostname_.empty());
      proxy_socket = http_proxy;
    }
    if (!proxy_socket) {
      delete socket;
      return nullptr;
    }
    LOG_T_F(LS_VERBOSE) << "proxy.type" << proxy.type << ",socket=" << socket
                        << ",proxy_socket=" << proxy_socket;
    socket = proxy_socket;
  }

  if (!hostname_.empty()) {
    SSLAdapter* ssl_adapter = SSLAdapter::Create(socket);
    if (!ssl_adapter) {
      LOG_T_F(LS_ERROR) << "SSL unavailable";
      delete socket;
      return nullptr;
    }
    ssl_adapter->set_ignore_bad_cert(ignore_bad_cert_);
    ssl_adapter->set_root_certificate_file(root_certificate_file_);
    if (ssl_adapter->StartSSL(hostname_.c_str(), true) != 0) {
      LOG_T_F(LS_ERROR) << "SSL failed to start.";
      delete ssl_adapter;
      return nullptr;
    }
    socket = ssl_adapter;
    LOG_T_F(LS_VERBOSE) << ",hostname_=" << hostname_;
  }

  // Text logging sits on top and sees the clear text.
  if (!logging_label_.empty() && !binary_mode_) {
    socket = new LoggingSocketAdapter(socket, logging_level_,
                                      logging_label_.c_str(), false);
  }

  return socket;
}

}  // namespace rtc
