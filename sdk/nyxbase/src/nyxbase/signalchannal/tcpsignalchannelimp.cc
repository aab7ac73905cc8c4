#include "src/nyxbase/signalchannal/tcpsignalchannelimp.h"

#include <memory>

#include "webrtc/base/asyncinvoker.h"
#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/nethelpers.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/sslsocketfactory.h"
#include "webrtc/base/thread.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/nyxbase/signalchannal/selfref.h"
#include "src/nyxbase/signalchannal/signalrecord.h"

namespace rtcbase {

TCPSignalChannel::TCPSignalChannel() = default;
TCPSignalChannel::TCPSignalChannel(const TCPSignalChannel&) = default;
TCPSignalChannel& TCPSignalChannel::operator=(const TCPSignalChannel&) =
    default;
TCPSignalChannel::~TCPSignalChannel() = default;

scoped_refptr<TCPSignalChannel> TCPSignalChannel::Create(
    const std::string& id,
    bool autodetectProxy) {
  RTLOG(LS_INFO) << "";
  RefCountedObject<TCPSignalChannelImp>* channel =
      new RefCountedObject<TCPSignalChannelImp>(id, autodetectProxy);
  scoped_refptr<TCPSignalChannel> ref(channel);
  if (channel->init("", 0) != kSignalOk) {
    RTLOG(LS_ERROR) << "Mcusignal init failed.";
    return scoped_refptr<TCPSignalChannel>();
  }
  return ref;
}

TCPSignalChannelImp::TCPSignalChannelImp(const std::string& id,
                                         bool autodetectProxy)
    : connect_start_ms_(0),
      resolved_ms_(0),
      connected_ms_(0),
      open_reply_ms_(0),
      id_(id),
      state_(SS_IDLE),
      server_addr_(nullptr),
      resolver_(nullptr),
      socket_(nullptr),
      lock_(nullptr),
      io_lock_(nullptr),
      invoker_(nullptr),
      owner_thread_(nullptr),
      buffer_(nullptr),
      autodetect_proxy_(autodetectProxy),
      factory_(nullptr),
      local_port_(0),
      generation_(0),
      connect_attempt_(0) {
  RTLOG_F(LS_INFO) << " this=" << this;
  lock_ = new rtc::CriticalSection();
  io_lock_ = new rtc::CriticalSection();
  invoker_ = new rtc::AsyncInvoker();
  server_addr_ = new rtc::SocketAddress();
  owner_thread_ = rtc::Thread::Current();
  if (owner_thread_) {
    owner_thread_->SignalQueueDestroyed.connect(
        this, &TCPSignalChannelImp::OnOwnerThreadDestroyed);
    factory_ = new rtc::SslSocketFactory(owner_thread_->socketserver(), "");
    factory_->SetAutoDetectProxy(autodetect_proxy_);
  }
}

TCPSignalChannelImp::~TCPSignalChannelImp() {
  RTLOG_F(LS_INFO) << " this=" << this;
  if (socket_) {
    socket_->Close();
    DisconnectSocketSignals(socket_);
  }
  if (owner_thread_)
    owner_thread_->SignalQueueDestroyed.disconnect(this);
  DestroyResolver();
  delete server_addr_;
  delete socket_;
  delete buffer_;
  delete factory_;
  delete invoker_;
  delete lock_;
  delete io_lock_;
}

void TCPSignalChannelImp::ConnectSocketSignals(rtc::AsyncSocket* socket) {
  socket->SignalConnectEvent.connect(this, &TCPSignalChannelImp::OnConnect);
  socket->SignalReadEvent.connect(this, &TCPSignalChannelImp::OnRead);
  socket->SignalCloseEvent.connect(this, &TCPSignalChannelImp::OnClose);
}

void TCPSignalChannelImp::DisconnectSocketSignals(rtc::AsyncSocket* socket) {
  socket->SignalConnectEvent.disconnect(this);
  socket->SignalReadEvent.disconnect(this);
  socket->SignalCloseEvent.disconnect(this);
}

void TCPSignalChannelImp::DestroyResolver() {
  if (resolver_) {
    resolver_->SignalDone.disconnect(this);
    resolver_->Destroy(true);
    resolver_ = nullptr;
  }
}

int TCPSignalChannelImp::init(const std::string& addr, int port) {
  RTLOG_F(LS_INFO) << " this=" << this;
  rtc::CritScope scope(lock_);
  if (!addr.empty() && port > 0) {
    server_addr_->SetIP(addr);
    server_addr_->SetPort(port);
  }
  if (!factory_ && owner_thread_) {
    factory_ = new rtc::SslSocketFactory(owner_thread_->socketserver(), "");
    factory_->SetAutoDetectProxy(autodetect_proxy_);
  }
  if (!socket_ && factory_) {
    int family = server_addr_->ipaddr().family();
    if (family == rtc::kAfUnspec)
      family = rtc::kAfInet;
    socket_ = factory_->CreateAsyncSocket(family, rtc::kSockStream);
    if (socket_)
      ConnectSocketSignals(socket_);
  }
  if (!buffer_)
    buffer_ = new SignalRecordBuffer(kReadBufferSize);
  if (!socket_) {
    RTLOG_F(LS_ERROR) << "Create Socket failed." << " this=" << this;
    return kSignalNetworkFailure;
  }
  return kSignalOk;
}

std::string TCPSignalChannelImp::GetId() {
  return id_;
}

int TCPSignalChannelImp::GetState() {
  return state_.load();
}

void TCPSignalChannelImp::PostTimeoutCheck(int delay_ms) {
  if (!owner_thread_)
    return;
  TCPSignalChannelImp* self = this;
  const uint32_t attempt = connect_attempt_.load();
  invoker_->AsyncInvokeDelayed<void>(
      owner_thread_,
      [self, attempt] {
        ScopedSelfRef ref(self);
        if (attempt == self->connect_attempt_.load())
          self->ConnectTimeOutChecking();
      },
      delay_ms);
}

int TCPSignalChannelImp::Connect(const std::string& addr, int port) {
  RTLOG_F(LS_INFO) << "serverAddr = " << addr << ",port = " << port
                   << " this=" << this;
  rtc::CritScope scope(lock_);
  init(addr, port);
  if (addr.empty() || port < 0 || port > 65535) {
    RTLOG_F(LS_ERROR) << "ServerAddr is empty or invalid port."
                      << " this=" << this;
    return kSignalIllegalArgument;
  }
  if (!socket_)
    return kSignalNetworkFailure;
  if (server_addr_->IsUnresolvedIP()) {
    PostTimeoutCheck(kConnectTimeoutMs);
    DestroyResolver();
    rtc::AsyncResolver* resolver = new rtc::AsyncResolver();
    resolver_ = resolver;
    resolver_->SignalDone.connect(
        this, &TCPSignalChannelImp::OnResolveCandidateAddress);
    resolver_->Start(*server_addr_);
    return kSignalOk;
  }
  if (socket_->GetState() != rtc::Socket::CS_CLOSED &&
      server_addr_->hostname() == addr && server_addr_->port() == port) {
    RTLOG_F(LS_WARNING) << "Channel is connecting or connected: "
                        << socket_->GetState() << " this=" << this;
    return kSignalOk;
  }
  const int rv = socket_->Connect(*server_addr_);
  if (rv != 0) {
    RTLOG_F(LS_ERROR) << "Connect failed. rv=" << rv
                      << ",ip = " << server_addr_->ipaddr().ToString()
                      << ",port = " << server_addr_->port()
                      << " this=" << this;
  }
  state_.store(SS_CONNECTING);
  PostTimeoutCheck(kConnectTimeoutMs);
  return rv;
}

void TCPSignalChannelImp::OnResolveCandidateAddress(
    rtc::AsyncResolverInterface* resolver) {
  rtc::CritScope scope(lock_);
  // A resolution that DisConnect abandoned, or an older one: it must not
  // bring the connection back.
  if (!resolver || resolver != resolver_)
    return;
  resolved_ms_ = CRtTimeValue::Time();
  const int error = resolver->GetError();
  const std::string host = server_addr_->hostname();
  bool failed = error != 0;
  if (failed) {
    RTLOG_F(LS_ERROR) << "Resolve failed. rv=" << error << ",host = " << host
                      << ",ip = " << server_addr_->ipaddr().ToString()
                      << ",port = " << server_addr_->port()
                      << " this=" << this;
  } else {
    rtc::SocketAddress resolved;
    if (!resolver->GetResolvedAddress(rtc::kAfInet6, &resolved) ||
        resolved.IsUnresolvedIP()) {
      resolver->GetResolvedAddress(rtc::kAfInet, &resolved);
    }
    const int old_family = server_addr_->ipaddr().family();
    const int new_family = resolved.ipaddr().family();
    RTLOG_F(LS_ERROR) << "Resolve OK. not error: host = " << host
                      << ",ip = " << resolved.ipaddr().ToString()
                      << ",port = " << resolved.port() << " this=" << this;
    if (old_family != new_family) {
      if (socket_) {
        socket_->Close();
        DisconnectSocketSignals(socket_);
        delete socket_;
        socket_ = nullptr;
      }
      RTLOG_F(LS_INFO) << "familychanged,delete old socket, create new one."
                       << "oldFamily = " << old_family
                       << "newFamily = " << new_family << " this=" << this;
      *server_addr_ = resolved;
      if (factory_) {
        socket_ = factory_->CreateAsyncSocket(new_family, rtc::kSockStream);
        if (socket_)
          ConnectSocketSignals(socket_);
      }
    }
    RTLOG_F(LS_INFO) << "Connecting TCP Start,host = " << host
                     << ",ip = " << resolved.ipaddr().ToString()
                     << ",port = " << resolved.port() << " this=" << this;
    const int rv = socket_ ? socket_->Connect(resolved) : -1;
    if (rv != 0) {
      failed = true;
      RTLOG_F(LS_ERROR) << "Connect failed. rv=" << rv << ",host = " << host
                        << ",ip = " << resolved.ipaddr().ToString()
                        << ",port = " << resolved.port() << " this=" << this;
    }
  }
  state_.store(SS_CONNECTING);
  PostTimeoutCheck(failed ? 1 : kConnectTimeoutMs);
}

void TCPSignalChannelImp::ConnectTimeOutChecking() {
  RTLOG_F(LS_INFO) << " this=" << this;
  rtc::CritScope scope(lock_);
  if (state_.load() != SS_CONNECTED) {
    state_.store(SS_DISCONNECTED);
    NotifyStateChange();
  }
}

void TCPSignalChannelImp::NotifyStateChange() {
  if (!owner_thread_)
    return;
  const int state = state_.load();
  TCPSignalChannelImp* self = this;
  invoker_->AsyncInvoke<void>(owner_thread_, [self, state] {
    ScopedSelfRef ref(self);
    self->OnStateChange(self, static_cast<SignalState>(state), 0);
  });
}

void TCPSignalChannelImp::RecordLocalAddress() {
  if (!socket_)
    return;
  const rtc::SocketAddress local = socket_->GetLocalAddress();
  local_ip_ = local.ipaddr().ToString();
  local_port_ = local.port();
}

void TCPSignalChannelImp::OnConnect(rtc::AsyncSocket* socket) {
  if (!socket) {
    RTLOG_F(LS_ERROR) << "socket is null." << " this=" << this;
    return;
  }
  if (socket != socket_) {
    RTLOG_F(LS_ERROR) << "socket object is diff form this." << " this=" << this;
    return;
  }
  rtc::CritScope scope(io_lock_);
  RecordLocalAddress();
  connected_ms_ = CRtTimeValue::Time();
  if (socket->GetState() == rtc::Socket::CS_CONNECTED) {
    ++connect_attempt_;
    state_.store(SS_CONNECTED);
    NotifyStateChange();
    RTLOG_F(LS_INFO) << "localaddress = " << local_ip_
                     << ", localport = " << local_port_ << " this=" << this;
  } else {
    RTLOG_F(LS_WARNING)
        << "Socket not connected when onconnect function call, state="
        << socket->GetState() << ",localaddress = " << local_ip_
        << ", localport = " << local_port_ << " this=" << this;
  }
}

int TCPSignalChannelImp::Send(const std::string& record) {
  return Send(record.data(), static_cast<int>(record.size()));
}

int TCPSignalChannelImp::Send(const char* data, int len) {
  if (!data || len <= 0)
    return kSignalIllegalArgument;
  rtc::CritScope scope(lock_);
  if (!socket_ || state_.load() != SS_CONNECTED)
    return kSignalNetworkFailure;
  uint16_t record_size = 0;
  std::unique_ptr<char[]> record(PackSignalRecord(data, len, &record_size));
  if (!record) {
    // Too long for one record: refused whole rather than cut.
    RTLOG_F(LS_ERROR) << "send faild" << ",bufflen = " << len + 2
                      << ",size = " << 0 << " this=" << this;
    return kSignalNetworkFailure;
  }
  int sent;
  {
    rtc::CritScope io(io_lock_);
    sent = socket_->Send(record.get(), record_size);
  }
  if (sent != record_size) {
    RTLOG_F(LS_ERROR) << "send faild" << ",bufflen = " << record_size
                      << ",size = " << sent << " this=" << this;
    return kSignalNetworkFailure;
  }
  return kSignalOk;
}

void TCPSignalChannelImp::OnRead(rtc::AsyncSocket* socket) {
  if (!socket) {
    RTLOG_F(LS_ERROR) << "Read from socket which is null" << " this=" << this;
    return;
  }
  if (socket != socket_) {
    RTLOG_F(LS_ERROR) << "socket object is diff form this." << " this=" << this;
    return;
  }
  ScopedSelfRef ref(this);
  {
    rtc::CritScope io(io_lock_);
    if (!buffer_)
      return;
    while (true) {
      const int n = socket_->Recv(buffer_->free_data(), buffer_->free_size());
      if (n <= 0)
        break;
      buffer_->Added(n);
      if (buffer_->full()) {
        RTLOG_F(LS_ERROR) << "Read Buff is full!" << " this=" << this;
        break;
      }
    }
  }
  // Records go to the listeners without the channel lock. A listener may
  // disconnect (which empties the buffer) or drop its reference: the
  // generation tells the loop to stop touching the buffer.
  const uint32_t generation = generation_.load();
  TCPSignalChannelImp* self = this;
  SignalRecordBuffer::CutResult cut =
      buffer_->Cut([self, generation](const char* payload, int len) {
        self->OnReceive(self, payload, len);
        return self->generation_.load() == generation;
      });
  if (!cut.stopped && cut.moved_rest) {
    RTLOG_F(LS_ERROR) << "not complete pdu,wait for next read."
                      << " this=" << this;
  }
}

void TCPSignalChannelImp::OnClose(rtc::AsyncSocket* socket, int error) {
  RTLOG_F(LS_INFO) << "err = " << error << " this=" << this;
  if (!socket) {
    RTLOG_F(LS_ERROR) << "socket is null." << " this=" << this;
    return;
  }
  if (socket != socket_) {
    RTLOG_F(LS_ERROR) << "socket object is diff form this." << " this=" << this;
    return;
  }
  {
    rtc::CritScope io(io_lock_);
    RecordLocalAddress();
    RTLOG_F(LS_INFO) << "localaddress = " << local_ip_
                     << "localport = " << local_port_ << " this=" << this;
  }
  // Closing removes the socket from its server, whose lock is held while
  // this event is raised: close from the loop instead, before the report
  // below runs.
  if (owner_thread_ && socket_->GetState() != rtc::Socket::CS_CLOSED) {
    TCPSignalChannelImp* self = this;
    invoker_->AsyncInvoke<void>(owner_thread_, [self] {
      ScopedSelfRef ref(self);
      self->CloseSocket();
    });
  }
  if (state_.load() != SS_DISCONNECTED) {
    state_.store(SS_DISCONNECTED);
    NotifyStateChange();
  }
}

// Under the channel lock, which also serialises Send: closing takes the
// socket server's lock, so the socket lock may not be held here.
void TCPSignalChannelImp::CloseSocket() {
  rtc::CritScope scope(lock_);
  if (socket_ && socket_->GetState() != rtc::Socket::CS_CLOSED)
    socket_->Close();
}

int TCPSignalChannelImp::DisConnect() {
  RTLOG_F(LS_INFO) << " this=" << this;
  rtc::CritScope scope(lock_);
  int result = 0;
  ++generation_;
  // A resolution still running must not bring the connection back.
  DestroyResolver();
  if (socket_) {
    result = socket_->Close();
    DisconnectSocketSignals(socket_);
    state_.store(SS_DISCONNECTED);
    delete socket_;
    socket_ = nullptr;
  }
  if (buffer_)
    buffer_->Reset();
  if (owner_thread_)
    owner_thread_->Clear(invoker_);
  return result;
}

int TCPSignalChannelImp::ReConnect() {
  rtc::CritScope scope(lock_);
  const std::string host = server_addr_->hostname();
  const int port = server_addr_->port();
  if (!server_addr_->IsUnresolvedIP())
    *server_addr_ = rtc::SocketAddress();
  DisConnect();
  return Connect(host, port);
}

int TCPSignalChannelImp::AddListener(SignalChannel::Listener* listener) {
  if (!listener || !invoker_)
    return kSignalIllegalArgument;
  return SignalChannelListenerManager::AddListener(listener);
}

int TCPSignalChannelImp::RemoveListener(SignalChannel::Listener* listener) {
  if (!listener || !invoker_)
    return kSignalIllegalArgument;
  return SignalChannelListenerManager::RemoveListener(listener);
}

std::string TCPSignalChannelImp::GetServerIp() {
  rtc::CritScope scope(lock_);
  if (!server_addr_)
    return std::string();
  return server_addr_->ipaddr().ToString();
}

bool TCPSignalChannelImp::IsHttpsProxy() {
  rtc::CritScope scope(lock_);
  return factory_ && factory_->proxy().type == rtc::PROXY_HTTPS;
}

void TCPSignalChannelImp::GetLocalEndpoint(std::string& ip, int& port) {
  rtc::CritScope io(io_lock_);
  if (!local_ip_.empty())
    ip = local_ip_;
  port = local_port_;
}

void TCPSignalChannelImp::OnOwnerThreadDestroyed() {
  if (owner_thread_) {
    owner_thread_->ClearInvoke(invoker_);
    owner_thread_->Clear(invoker_);
  }
  owner_thread_ = nullptr;
}

}  // namespace rtcbase
