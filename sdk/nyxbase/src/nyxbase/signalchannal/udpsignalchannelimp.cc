/*
 * Carries signalling records over a connected datagram socket, with KCP adding the order and
 * retransmission that UDP lacks. Send frames a record and queues it in KCP. A repeating timer on
 * the owner thread runs kcp_update, which hands finished datagrams to SendOut and so to the
 * socket. OnRead takes the opposite way: socket, kcp_input, kcp_recv, receive buffer,
 * DeliverRecords. Where these methods nest locks, the order is lock_, then kcp_lock_, then
 * io_lock_, and new code has to keep it. DisConnect ends the timer, and the next Connect starts a
 * fresh KCP conversation.
 */
#include "src/nyxbase/signalchannal/udpsignalchannelimp.h"

#include <memory>

#include "webrtc/base/asyncinvoker.h"
#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/nethelpers.h"
#include "webrtc/base/proxyinfo.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/sslsocketfactory.h"
#include "webrtc/base/thread.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/nyxbase/signalchannal/kcp.h"
#include "src/nyxbase/signalchannal/selfref.h"
#include "src/nyxbase/signalchannal/signalrecord.h"

namespace rtcbase {

UDPSignalChannel::UDPSignalChannel() = default;
UDPSignalChannel::UDPSignalChannel(const UDPSignalChannel&) = default;
UDPSignalChannel& UDPSignalChannel::operator=(const UDPSignalChannel&) =
    default;
UDPSignalChannel::~UDPSignalChannel() = default;

scoped_refptr<UDPSignalChannel> UDPSignalChannel::Create(
    const std::string& id,
    bool autodetectProxy) {
  RefCountedObject<UDPSignalChannelImp>* channel =
      new RefCountedObject<UDPSignalChannelImp>(id, autodetectProxy);
  // Takes the reference before init runs, so the failure path below frees the channel simply by
  // dropping ref.
  scoped_refptr<UDPSignalChannel> ref(channel);
  // No server is known yet: the empty address and port 0 only prepare the channel, and Connect
  // calls init again with the real ones.
  if (channel->init("", 0) != kSignalOk) {
    RTLOG(LS_ERROR) << "UDP signal channel init failed.";
    return scoped_refptr<UDPSignalChannel>();
  }
  return ref;
}

namespace {

// Shared by the constructor and Connect, so a reconnected channel gets the same window and
// interval as a new one. KCP hands the user pointer back to SendOut, so it must be the channel
// itself. Returns null when no block can be made; StartKcpTimer and Send check for that.
KcpControlBlock* NewKcp(void* user) {
  KcpControlBlock* kcp =
      kcp_create(UDPSignalChannelImp::kConversation, user);
  if (kcp) {
    kcp_set_output(kcp, &UDPSignalChannelImp::SendOut);
    kcp_set_window(kcp, 128, 128);
    kcp_set_nodelay(kcp, 0, UDPSignalChannelImp::kKcpIntervalMs, 0, 0);
  }
  return kcp;
}

}  // namespace

UDPSignalChannelImp::UDPSignalChannelImp(const std::string& id,
                                         bool autodetectProxy)
    : SignalChannelImpBase(id, autodetectProxy),
      kcp_lock_(new rtc::CriticalSection()),
      scratch_(nullptr),
      kcp_(nullptr),
      kcp_timer_running_(false),
      first_sent_ms_(0),
      replied_(false) {
  RTLOG_F(LS_INFO) << " this=" << this;
  // The block has to exist first, because StartKcpTimer does nothing without one.
  kcp_ = NewKcp(this);
  StartKcpTimer();
}

UDPSignalChannelImp::~UDPSignalChannelImp() {
  RTLOG_F(LS_INFO) << " this=" << this;
  // Stops the timer and disconnects the socket while the KCP block and its lock still exist; both
  // are freed just below.
  DisConnect();
  kcp_release(kcp_);
  delete kcp_lock_;
  delete[] scratch_;
}

// Arms a single tick; OnKcpTimer calls this again at its end, which makes the timer periodic.
// Without an owner thread or a KCP block nothing is armed and kcp_timer_running_ keeps its value.
void UDPSignalChannelImp::StartKcpTimer() {
  if (!owner_thread_ || !kcp_)
    return;
  kcp_timer_running_.store(true);
  UDPSignalChannelImp* self = this;
  invoker_->AsyncInvokeDelayed<void>(
      owner_thread_,
      [self] {
        ScopedSelfRef ref(self);
        self->OnKcpTimer();
      },
      kKcpIntervalMs);
}

void UDPSignalChannelImp::OnKcpTimer() {
  bool dead = false;
  {
    rtc::CritScope scope(kcp_lock_);
    // This is how the timer ends: a tick already posted when DisConnect cleared the flag returns
    // here without arming another.
    if (!kcp_timer_running_.load() || !kcp_)
      return;
    // Flushes queued segments, acknowledgements and retransmissions. The output callback runs
    // inside this call, so SendDatagram takes io_lock_ while kcp_lock_ is held.
    kcp_update(kcp_, CRtTimeValue::Time());
    // A silent server: some segment went out as often as KCP allows. Tell
    // the holder rather than retransmit into the void for ever.
    if (kcp_state(kcp_) == kKcpDeadLinkState &&
        state_.load() == SS_CONNECTED) {
      dead = true;
      // Leaving SS_CONNECTED also makes the report happen once: the link state may still read dead
      // at the next tick, but the condition above no longer holds.
      state_.store(SS_DISCONNECTED);
      NotifyStateChange();
    }
    StartKcpTimer();
  }
  if (dead)
    RTLOG_F(LS_ERROR) << "KCP link dead." << " this=" << this;
}

// Datagrams never cross the stream proxies of the settings (an HTTPS
// CONNECT or SOCKS5 tunnel carries a byte stream, not datagrams).
rtc::AsyncSocket* UDPSignalChannelImp::NewSocket(int family) {
  if (!factory_)
    return nullptr;
  rtc::AsyncSocket* s =
      factory_->CreateProxySocket(rtc::ProxyInfo(), family, rtc::kSockDgram);
  if (s)
    ConnectSocketSignals(s);
  return s;
}

int UDPSignalChannelImp::init(const std::string& addr, int port) {
  RTLOG_F(LS_INFO) << " this=" << this;
  // Called before lock_ is taken, for the reason given in Connect.
  const int result = InitChannel(addr, port, kBufferSize);
  rtc::CritScope scope(lock_);
  // Allocated once and kept across reconnects. OnRead passes kBufferSize as its capacity, so the
  // two sizes must stay equal.
  if (!scratch_)
    scratch_ = new char[kBufferSize];
  if (result != kSignalOk) {
    RTLOG_F(LS_ERROR) << "Create socket failed." << " this=" << this;
    return kSignalNetworkFailure;
  }
  return kSignalOk;
}

// UDP has no handshake, so a successful connect on the socket is all there is to wait for.
// OnConnect is posted rather than called because the callers still hold lock_. The task reads
// socket_ when it runs, so it checks the socket in use by then.
void UDPSignalChannelImp::CheckConnected() {
  if (!owner_thread_)
    return;
  UDPSignalChannelImp* self = this;
  invoker_->AsyncInvoke<void>(owner_thread_, [self] {
    ScopedSelfRef ref(self);
    self->OnConnect(self->socket_);
  });
}

int UDPSignalChannelImp::Connect(const std::string& addr, int port) {
  RTLOG_F(LS_INFO) << "serverAddr=" << addr << ", port=" << port
                   << " this=" << this;
  // Before the channel lock: making the socket takes its server's lock.
  init(addr, port);
  rtc::CritScope scope(lock_);
  if (addr.empty() || port < 0 || port > 65535) {
    RTLOG_F(LS_ERROR) << "ServerAddr is empty or invalid port."
                      << " this=" << this;
    return kSignalIllegalArgument;
  }
  if (!socket_)
    return kSignalNetworkFailure;
  if (!kcp_timer_running_.load()) {
    // After a DisConnect: a new conversation from sequence number 0, as the
    // server sees a new datagram socket.
    rtc::CritScope kcp_scope(kcp_lock_);
    // Swapped under kcp_lock_, since the timer and OnRead use kcp_ under that lock and must not
    // meet a released block.
    kcp_release(kcp_);
    kcp_ = NewKcp(this);
    StartKcpTimer();
  }
  // A host name needs a lookup first; OnResolveCandidateAddress then connects the socket. The
  // return value says only that the lookup began, and the timeout covers a lookup that never
  // answers.
  if (server_addr_->IsUnresolvedIP()) {
    StartResolver();
    PostTimeoutCheck(kConnectTimeoutMs);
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
                      << ", ip = " << server_addr_->ipaddr().ToString()
                      << ", port = " << server_addr_->port()
                      << " this=" << this;
  }
  // Set even when the socket refused to connect: the caller gets rv, and the posted timeout check
  // still runs for this attempt. Only a successful connect goes on to CheckConnected.
  state_.store(SS_CONNECTING);
  PostTimeoutCheck(kConnectTimeoutMs);
  if (rv == 0)
    CheckConnected();
  return rv;
}

void UDPSignalChannelImp::OnResolveCandidateAddress(
    rtc::AsyncResolverInterface* resolver) {
  rtc::CritScope scope(lock_);
  if (!resolver || resolver != resolver_)
    return;  // abandoned by DisConnect, or an older one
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
    // Prefers an IPv6 address and falls back to IPv4 when the lookup gave none.
    if (!resolver->GetResolvedAddress(rtc::kAfInet6, &resolved) ||
        resolved.IsUnresolvedIP()) {
      resolver->GetResolvedAddress(rtc::kAfInet, &resolved);
    }
    const bool family_changed =
        server_addr_->ipaddr().family() != resolved.ipaddr().family();
    *server_addr_ = resolved;
    RTLOG_F(LS_ERROR) << "Resolve OK. not error: host = " << host
                      << ",ip = " << resolved.ipaddr().ToString()
                      << ",port = " << resolved.port() << " this=" << this;
    // A socket's address family is fixed when it is made, so one made for IPv4 cannot connect to
    // ::1. Its signals are disconnected before it is deleted, and a new socket of the resolved
    // family takes its place.
    if (family_changed) {
      if (socket_) {
        socket_->Close();
        DisconnectSocketSignals(socket_);
        delete socket_;
        socket_ = nullptr;
      }
      RTLOG_F(LS_INFO) << "familychanged,delete old socket, create new one."
                       << " this=" << this;
      socket_ = NewSocket(resolved.ipaddr().family());
    }
    RTLOG_F(LS_INFO) << "host = " << host
                     << ",ip = " << resolved.ipaddr().ToString()
                     << ",port = " << resolved.port() << " this=" << this;
    // A socket that could not be made counts as a failed connect.
    const int rv = socket_ ? socket_->Connect(resolved) : -1;
    if (rv != 0) {
      failed = true;
      RTLOG_F(LS_ERROR) << "Connect failed. rv=" << rv << ",host = " << host
                        << ",ip = " << resolved.ipaddr().ToString()
                        << ",port = " << resolved.port() << " this=" << this;
    }
  }
  state_.store(SS_CONNECTING);
  // A failed lookup or connect takes the same path as a timeout, only after 1 ms instead of the
  // full wait, so the failure is handled in one place.
  PostTimeoutCheck(failed ? 1 : kConnectTimeoutMs);
  if (!failed)
    CheckConnected();
}

void UDPSignalChannelImp::RunTimeoutCheck() {
  OnConnectTimeOut();
}

void UDPSignalChannelImp::OnConnectTimeOut() {
  RTLOG_F(LS_INFO) << " this=" << this;
  DisconnectUnlessConnected();
}

void UDPSignalChannelImp::OnConnect(rtc::AsyncSocket* socket) {
  RTLOG_F(LS_INFO) << " this=" << this;
  if (!socket) {
    RTLOG_F(LS_ERROR) << "Socket is null." << " this=" << this;
    return;
  }
  if (socket != socket_) {
    RTLOG_F(LS_ERROR) << "Socket object is different from this."
                      << " this=" << this;
    return;
  }
  rtc::CritScope io(io_lock_);
  connected_ms_ = CRtTimeValue::Time();
  // CS_CONNECTED on a datagram socket means only that the peer address is set; whether the server
  // answers shows in IsUdpBlocked. The state_ test keeps a repeated call from counting and
  // reporting the same connection twice.
  if (socket->GetState() == rtc::Socket::CS_CONNECTED &&
      state_.load() != SS_CONNECTED) {
    ++connect_attempt_;
    state_.store(SS_CONNECTED);
    NotifyStateChange();
  }
}

int UDPSignalChannelImp::Send(const std::string& record) {
  return Send(record.data(), static_cast<int>(record.size()));
}

// Success means that KCP has queued the record, not that it left or arrived: the datagram goes out
// with a later timer tick. Fails unless the channel is connected.
int UDPSignalChannelImp::Send(const char* data, int len) {
  if (!data || len <= 0)
    return kSignalIllegalArgument;
  rtc::CritScope scope(lock_);
  if (!socket_ || state_.load() != SS_CONNECTED || !kcp_)
    return kSignalNetworkFailure;
  uint16_t record_size = 0;
  // Puts the two-byte length before the payload: "anyone?" is 7 bytes and becomes a 9-byte
  // message. If packing gives null, sent stays -1 and the call fails below.
  std::unique_ptr<char[]> record(PackSignalRecord(data, len, &record_size));
  int sent = -1;
  if (record) {
    rtc::CritScope kcp_scope(kcp_lock_);
    sent = kcp_send(kcp_, record.get(), record_size);
  }
  if (sent < 0) {
    RTLOG_F(LS_ERROR) << "send failed" << ", bufflen = "
                      << (record ? record_size : len + 2) << ", sent=" << sent
                      << " this=" << this;
    return kSignalNetworkFailure;
  }
  return kSignalOk;
}

int UDPSignalChannelImp::SendOut(const char* data,
                                 int len,
                                 KcpControlBlock* /*kcp*/,
                                 void* user) {
  if (!user || !data || len <= 0)
    return kSignalIllegalArgument;
  return static_cast<UDPSignalChannelImp*>(user)->SendDatagram(data, len);
}

// Called from within KCP, normally with kcp_lock_ held. A datagram that fails here is like one
// lost on the way: KCP keeps unacknowledged segments and sends them again.
int UDPSignalChannelImp::SendDatagram(const char* data, int len) {
  rtc::CritScope io(io_lock_);
  if (!socket_ || state_.load() != SS_CONNECTED)
    return kSignalNetworkFailure;
  const int sent = socket_->Send(data, len);
  if (sent != len) {
    RTLOG(LS_ERROR) << "send failed, len=" << len << ", size=" << sent;
    return kSignalNetworkFailure;
  }
  // Only the first datagram that left whole sets the time. Retransmissions do not move it, or the
  // wait in IsUdpBlocked would never run out.
  if (first_sent_ms_.load() == 0) {
    // 0 stands for "none yet": a clock that reads 0 counts as 1 ms.
    const uint32_t now = CRtTimeValue::Time();
    first_sent_ms_.store(now == 0 ? 1 : now);
  }
  return kSignalOk;
}

// True once datagrams have gone out and nothing has come back for kNoReplyBlockedMs. With the
// first one sent at 1000 ms, it turns true at 1000 + kNoReplyBlockedMs. Before anything is sent it
// is false, and the first datagram received ends it.
bool UDPSignalChannelImp::IsUdpBlocked() {
  if (replied_.load())
    return false;
  const uint32_t first = first_sent_ms_.load();
  return first != 0 && CRtTimeValue::Time() - first >= kNoReplyBlockedMs;
}

void UDPSignalChannelImp::OnRead(rtc::AsyncSocket* socket) {
  if (!socket) {
    RTLOG_F(LS_ERROR) << "Read from socket which is null" << " this=" << this;
    return;
  }
  if (socket != socket_) {
    RTLOG_F(LS_ERROR) << "Socket object is different from this."
                      << " this=" << this;
    return;
  }
  ScopedSelfRef ref(this);
  {
    rtc::CritScope kcp_scope(kcp_lock_);
    if (!buffer_ || !kcp_)
      return;
    while (true) {
      int n;
      {
        // Held for the read alone, so that kcp_input below runs without it.
        rtc::CritScope io(io_lock_);
        n = socket_->Recv(scratch_, kBufferSize);
      }
      if (n <= 0)
        break;
      // Noted before KCP judges the datagram: even one that KCP refuses proves that UDP gets
      // through.
      if (!replied_.load()) {
        replied_.store(true);
        RTLOG_F(LS_INFO) << "first datagram from the server."
                         << " this=" << this;
      }
      kcp_input(kcp_, scratch_, n);  // a refused datagram is just dropped
    }
    while (true) {
      if (buffer_->full()) {
        RTLOG_F(LS_ERROR) << "Receive buffer is full." << " this=" << this;
        break;
      }
      // KCP writes straight into the buffer's free space. Added then claims those bytes; without
      // it the next message would overwrite them.
      const int n = kcp_recv(kcp_, buffer_->free_data(),
                             static_cast<int>(buffer_->free_size()));
      if (n < 0)
        break;  // nothing complete, or it does not fit yet
      buffer_->Added(n);
    }
  }
  // Runs after kcp_lock_ is released. A listener that answers with Send takes lock_ and then
  // kcp_lock_, and delivering under kcp_lock_ would reverse that order.
  if (DeliverRecords()) {
    RTLOG_F(LS_ERROR) << "Pdu incomplete, wait for next read."
                      << " this=" << this;
  }
}

void UDPSignalChannelImp::OnClose(rtc::AsyncSocket* socket, int error) {
  RTLOG_F(LS_INFO) << "err = " << error << " this=" << this;
  if (!socket || socket != socket_) {
    RTLOG_F(LS_ERROR) << "Socket object is different from this."
                      << " this=" << this;
    return;
  }
  CloseLaterAndReport();
}

int UDPSignalChannelImp::DisConnect() {
  RTLOG_F(LS_INFO) << " this=" << this;
  rtc::CritScope scope(lock_);
  const int result = DisConnectSocket();
  // The pending tick sees this and stops, and Connect takes it as the sign to start a new
  // conversation. The KCP block is not released here, because kcp_lock_ is not held and a tick or
  // OnRead may be using it.
  kcp_timer_running_.store(false);
  return result;
}

}  // namespace rtcbase
