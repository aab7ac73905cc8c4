#include "webrtc/base/autodetectproxy.h"

#include <string.h>

#include <mutex>

#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/httpcommon.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/nethelpers.h"
#include "webrtc/base/proxydetect.h"
#include "webrtc/base/socketserver.h"
#include "webrtc/base/thread.h"

namespace rtc {

namespace {

// The probes in the order they are tried; PROXY_UNKNOWN ends the list.
const ProxyType kProbes[] = {PROXY_HTTPS, PROXY_SOCKS5, PROXY_UNKNOWN};

// What the sensitive diagnostics line keeps of each field.
const size_t kMaxFieldLog = 127;

std::mutex g_probe_host_mutex;
std::string* g_probe_host = nullptr;

std::string Cut(const std::string& text) {
  return text.substr(0, kMaxFieldLog);
}

}  // namespace

AutoDetectProxy::AutoDetectProxy(const std::string& user_agent)
    : agent_(user_agent), resolver_(nullptr), socket_(nullptr), next_(0) {}

AutoDetectProxy::~AutoDetectProxy() {
  if (resolver_)
    resolver_->Destroy(false);
  delete socket_;
}

void AutoDetectProxy::SetProbeHost(const std::string& host) {
  std::lock_guard<std::mutex> lock(g_probe_host_mutex);
  if (!g_probe_host)
    g_probe_host = new std::string;
  *g_probe_host = host;
}

std::string AutoDetectProxy::GetProbeHost() {
  std::lock_guard<std::mutex> lock(g_probe_host_mutex);
  return g_probe_host ? *g_probe_host : std::string("www.google.com");
}

void AutoDetectProxy::DoWork() {
  if (!server_url_.empty()) {
    LOG(LS_INFO) << "GetProxySettingsForUrl(" << server_url_
                 << ") - start, agent:" << agent_
                 << ",autoproxy:" << proxy_.autodetect << " "
                 << (proxy_.autoconfig_url.empty() ? std::string("none")
                                                   : proxy_.autoconfig_url);
    GetProxySettingsForUrl(agent_.c_str(), server_url_.c_str(), &proxy_);
    LOG(LS_INFO) << "GetProxySettingsForUrl - stop";
  }

  // Settings sometimes name the proxy as a URL ("http://proxy"): keep the
  // host only.
  Url url(proxy_.address.hostname());
  if (!url.host().empty()) {
    LOG(LS_WARNING) << "AutoDetectProxy removing http prefix on proxy host";
    proxy_.address.SetIP(url.host());
  }

  if (proxy_.type == PROXY_UNKNOWN) {
    LOG(LS_INFO) << "AutoDetectProxy found proxy at " << proxy_.address
                 << "; now initiating proxy classification";
    Next();
    // Complete ends the loop; so does Destroy.
    Thread::Current()->ProcessMessages(Thread::kForever);
    ClearTimers();
    delete socket_;
    socket_ = nullptr;
    // The resolver reports to this thread, which is about to end.
    if (resolver_) {
      resolver_->Destroy(false);
      resolver_ = nullptr;
    }
  } else {
    LOG(LS_INFO) << "AutoDetectProxy found proxy at " << proxy_.address
                 << "; as type " << proxy_.type;
  }
}

bool AutoDetectProxy::GetProxySettingsForUrl(const char* agent,
                                             const char* url,
                                             ProxyInfo* proxy) {
  return ::rtc::GetProxySettingsForUrl(agent, url, proxy, true);
}

AsyncResolverInterface* AutoDetectProxy::CreateResolver() {
  return new AsyncResolver();
}

void AutoDetectProxy::OnMessage(Message* msg) {
  if (msg->message_id == MSG_TIMEOUT) {
    OnCloseEvent(socket_, kWsaETimedOut);
    return;
  }
  if (msg->message_id == MSG_UNRESOLVABLE) {
    // A proxy that has no address cannot be used at all: connect directly
    // rather than through a dead proxy.
    Complete(PROXY_NONE);
    return;
  }

  // Logged before the base handling, which may delete this object.
  LOG(LS_SENSITIVE) << "AutoDetectProxy agent:" << Cut(agent_)
                    << ", next:" << next_ << ", type:" << proxy_.type
                    << ", host:" << Cut(proxy_.address.hostname())
                    << ", address:" << Cut(proxy_.address.ToString())
                    << ", port:" << proxy_.address.port()
                    << ", autoconfig_url:" << Cut(proxy_.autoconfig_url)
                    << ", autodetect:" << proxy_.autodetect
                    << ", bypass_list:" << Cut(proxy_.bypass_list)
                    << ", username:" << Cut(proxy_.username);
  SignalThread::OnMessage(msg);
}

void AutoDetectProxy::Next() {
  if (kProbes[next_] == PROXY_UNKNOWN) {
    Complete(PROXY_UNKNOWN);
    return;
  }

  LOG(LS_VERBOSE) << "AutoDetectProxy connecting to " << proxy_.address;

  if (socket_) {
    ClearTimers();
    socket_->Close();
    DropSocket();
  }

  Thread* thread = Thread::Current();
  if (proxy_.address.IsUnresolvedIP()) {
    if (!resolver_) {
      resolver_ = CreateResolver();
      resolver_->SignalDone.connect(this, &AutoDetectProxy::OnResolveResult);
    }
    resolver_->Start(proxy_.address);
    thread->PostDelayed(kResolveProbeTimeoutMs, this, MSG_TIMEOUT);
  } else if (DoConnect()) {
    thread->PostDelayed(kProbeTimeoutMs, this, MSG_TIMEOUT);
  } else {
    thread->Post(this, MSG_TIMEOUT);
  }
}

bool AutoDetectProxy::DoConnect() {
  if (resolver_) {
    resolver_->Destroy(false);
    resolver_ = nullptr;
  }
  socket_ = Thread::Current()->socketserver()->CreateAsyncSocket(
      proxy_.address.family(), kSockStream);
  if (!socket_) {
    LOG(LS_VERBOSE) << "Unable to create socket for " << proxy_.address;
    return false;
  }
  socket_->SignalConnectEvent.connect(this, &AutoDetectProxy::OnConnectEvent);
  socket_->SignalReadEvent.connect(this, &AutoDetectProxy::OnReadEvent);
  socket_->SignalCloseEvent.connect(this, &AutoDetectProxy::OnCloseEvent);
  socket_->Connect(proxy_.address);
  return true;
}

void AutoDetectProxy::Complete(ProxyType type) {
  ClearTimers();
  if (socket_)
    socket_->Close();
  proxy_.type = type;
  const LoggingSeverity sev = (type == PROXY_UNKNOWN) ? LS_ERROR : LS_INFO;
  LOG_V(sev) << "AutoDetectProxy detected " << proxy_.address << " as type "
             << proxy_.type;
  Thread::Current()->Quit();
}

void AutoDetectProxy::ClearTimers() {
  Thread::Current()->Clear(this, MSG_TIMEOUT);
  Thread::Current()->Clear(this, MSG_UNRESOLVABLE);
}

void AutoDetectProxy::DropSocket() {
  // Closed already; deleted later, since its own event may be on the stack.
  socket_->SignalConnectEvent.disconnect(this);
  socket_->SignalReadEvent.disconnect(this);
  socket_->SignalCloseEvent.disconnect(this);
  Thread::Current()->Dispose(socket_);
  socket_ = nullptr;
}

void AutoDetectProxy::OnConnectEvent(AsyncSocket* socket) {
  std::string probe;
  switch (kProbes[next_]) {
    case PROXY_HTTPS: {
      const std::string host = GetProbeHost();
      probe = "CONNECT " + host + ":443 HTTP/1.0\r\nUser-Agent: " + agent_ +
              "\r\nHost: " + host +
              "\r\nContent-Length: 0\r\nProxy-Connection: Keep-Alive\r\n\r\n";
      break;
    }
    case PROXY_SOCKS5:
      // Version 5, one method: no authentication.
      probe.assign("\005\001\000", 3);
      break;
    default:
      break;
  }
  LOG(LS_VERBOSE) << "AutoDetectProxy probing type " << kProbes[next_]
                  << " sending " << probe.size() << " bytes";
  socket->Send(probe.data(), probe.size());
}

void AutoDetectProxy::OnReadEvent(AsyncSocket* socket) {
  char data[256];
  const int len = socket->Recv(data, sizeof(data));
  LOG(LS_VERBOSE) << "AutoDetectProxy read " << len << " bytes";

  switch (kProbes[next_]) {
    case PROXY_HTTPS:
      if (len >= 2 && data[0] == '\x05') {
        Complete(PROXY_SOCKS5);
        return;
      }
      if (len >= 5 && strncmp(data, "HTTP/", 5) == 0) {
        Complete(PROXY_HTTPS);
        return;
      }
      break;
    case PROXY_SOCKS5:
      if (len >= 2 && data[0] == '\x05') {
        Complete(PROXY_SOCKS5);
        return;
      }
      break;
    default:
      break;
  }
  ++next_;
  Next();
}

void AutoDetectProxy::OnCloseEvent(AsyncSocket* /*socket*/, int error) {
  LOG(LS_VERBOSE) << "AutoDetectProxy closed with error: " << error;
  ++next_;
  Next();
}

void AutoDetectProxy::OnResolveResult(AsyncResolverInterface* resolver) {
  if (resolver != resolver_)
    return;

  // The IPv6 address first, the IPv4 one when there is no usable IPv6
  // result.
  SocketAddress resolved;
  const bool ok = resolver->GetError() == 0 &&
                  ((resolver->GetResolvedAddress(kAfInet6, &resolved) &&
                    !resolved.IsUnresolvedIP()) ||
                   (resolver->GetResolvedAddress(kAfInet, &resolved) &&
                    !resolved.IsUnresolvedIP()));

  if (!ok) {
    LOG(LS_INFO) << "Failed to resolve " << proxy_.address;
    resolver_->Destroy(false);
    resolver_ = nullptr;
    proxy_.address.Clear();
    Thread::Current()->Post(this, MSG_UNRESOLVABLE);
    return;
  }

  LOG(LS_VERBOSE) << "Resolved " << proxy_.address << " to " << resolved;
  proxy_.address = resolved;
  if (!DoConnect())
    Thread::Current()->Post(this, MSG_TIMEOUT);
}

}  // namespace rtc
