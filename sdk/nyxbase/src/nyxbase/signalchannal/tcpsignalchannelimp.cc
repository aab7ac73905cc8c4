/*
 * Carries length-framed records over one TCP socket and turns socket events into channel states.
 * Connect either dials at once or starts the resolver, whose answer continues in
 * OnResolveCandidateAddress; both ways post a time-out check that takes the channel down unless it
 * is connected by then. OnConnect opens the way for Send, and OnRead fills the receive buffer
 * before DeliverRecords hands the records on. Connecting, resolving and sending run under lock_,
 * while io_lock_ covers the socket reads and writes and the recorded local endpoint. The socket
 * event handlers ignore events from a socket that is not the current one.
 */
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

// The interface's special members are defined here, so code that includes only the public header
// links to this one definition.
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
  // The reference is taken before init, so a failed init frees the channel when ref goes out of
  // scope.
  scoped_refptr<TCPSignalChannel> ref(channel);
  // No server is known yet: the empty address and port 0 only prepare the channel, and Connect
  // calls init again with the real ones.
  if (channel->init("", 0) != kSignalOk) {
    RTLOG(LS_ERROR) << "Mcusignal init failed.";
    return scoped_refptr<TCPSignalChannel>();
  }
  return ref;
}

TCPSignalChannelImp::TCPSignalChannelImp(const std::string& id,
                                         bool autodetectProxy)
    : SignalChannelImpBase(id, autodetectProxy), local_port_(0) {
  RTLOG_F(LS_INFO) << " this=" << this;
}

TCPSignalChannelImp::~TCPSignalChannelImp() {
  RTLOG_F(LS_INFO) << " this=" << this;
}

// Makes a stream socket with its signals already connected, so the caller can connect it at once
// without missing an event. Returns null when there is no factory or the factory makes none;
// callers must check.
rtc::AsyncSocket* TCPSignalChannelImp::NewSocket(int family) {
  if (!factory_)
    return nullptr;
  rtc::AsyncSocket* s = factory_->CreateAsyncSocket(family, rtc::kSockStream);
  if (s)
    ConnectSocketSignals(s);
  return s;
}

// Runs at creation and again at the start of each Connect. Connect ignores the result and tests
// socket_ under lock_ instead.
int TCPSignalChannelImp::init(const std::string& addr, int port) {
  RTLOG_F(LS_INFO) << " this=" << this;
  if (InitChannel(addr, port, kReadBufferSize) != kSignalOk) {
    RTLOG_F(LS_ERROR) << "Create Socket failed." << " this=" << this;
    return kSignalNetworkFailure;
  }
  return kSignalOk;
}

int TCPSignalChannelImp::Connect(const std::string& addr, int port) {
  RTLOG_F(LS_INFO) << "serverAddr = " << addr << ",port = " << port
                   << " this=" << this;
  // Before the channel lock: making the socket takes its server's lock.
  init(addr, port);
  rtc::CritScope scope(lock_);
  // Port 0 passes this check; -1 and 65536 do not.
  if (addr.empty() || port < 0 || port > 65535) {
    RTLOG_F(LS_ERROR) << "ServerAddr is empty or invalid port."
                      << " this=" << this;
    return kSignalIllegalArgument;
  }
  if (!socket_)
    return kSignalNetworkFailure;
  if (server_addr_->IsUnresolvedIP()) {
    // Posted before the resolver starts, so a lookup that never answers is bounded by the time-out
    // too. state_ is not set here; it turns to SS_CONNECTING once the resolver has answered.
    PostTimeoutCheck(kConnectTimeoutMs);
    StartResolver();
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
  // Set even when the socket refused to connect: the caller gets rv, and the check posted next
  // still finds the channel unconnected and takes it down.
  state_.store(SS_CONNECTING);
  PostTimeoutCheck(kConnectTimeoutMs);
  return rv;
}

// Continues a Connect that was given a name. It picks an address, replaces the socket if the
// address family differs, and dials. Failures are not returned to anyone; they shorten the
// time-out check instead.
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
    // IPv6 is preferred; the IPv4 address is taken only when there is no usable IPv6 one.
    if (!resolver->GetResolvedAddress(rtc::kAfInet6, &resolved) ||
        resolved.IsUnresolvedIP()) {
      resolver->GetResolvedAddress(rtc::kAfInet, &resolved);
    }
    const int old_family = server_addr_->ipaddr().family();
    const int new_family = resolved.ipaddr().family();
    RTLOG_F(LS_ERROR) << "Resolve OK. not error: host = " << host
                      << ",ip = " << resolved.ipaddr().ToString()
                      << ",port = " << resolved.port() << " this=" << this;
    // A socket is bound to its family when it is made, so an IPv4 socket cannot dial an IPv6
    // address. A name not resolved before has no family yet, so its first resolution comes through
    // here too.
    if (old_family != new_family) {
      if (socket_) {
        // The old socket is closed and its signals are disconnected before it is deleted, so
        // nothing can call back into the channel from it. The pointer is cleared before a new one
        // is made.
        socket_->Close();
        DisconnectSocketSignals(socket_);
        delete socket_;
        socket_ = nullptr;
      }
      RTLOG_F(LS_INFO) << "familychanged,delete old socket, create new one."
                       << "oldFamily = " << old_family
                       << "newFamily = " << new_family << " this=" << this;
      *server_addr_ = resolved;
      socket_ = NewSocket(new_family);
    }
    RTLOG_F(LS_INFO) << "Connecting TCP Start,host = " << host
                     << ",ip = " << resolved.ipaddr().ToString()
                     << ",port = " << resolved.port() << " this=" << this;
    // NewSocket may have returned null; -1 sends that case down the same path as a failed connect.
    const int rv = socket_ ? socket_->Connect(resolved) : -1;
    if (rv != 0) {
      failed = true;
      RTLOG_F(LS_ERROR) << "Connect failed. rv=" << rv << ",host = " << host
                        << ",ip = " << resolved.ipaddr().ToString()
                        << ",port = " << resolved.port() << " this=" << this;
    }
  }
  state_.store(SS_CONNECTING);
  // After a failure the check runs in 1 ms instead of 5000, so the channel goes down by the same
  // route as a real time-out and not from inside this callback.
  PostTimeoutCheck(failed ? 1 : kConnectTimeoutMs);
}

void TCPSignalChannelImp::RunTimeoutCheck() {
  ConnectTimeOutChecking();
}

void TCPSignalChannelImp::ConnectTimeOutChecking() {
  RTLOG_F(LS_INFO) << " this=" << this;
  DisconnectUnlessConnected();
}

// Callers hold io_lock_, since GetLocalEndpoint reads both fields under it. Without a socket the
// last recorded endpoint is kept.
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
  // The socket may have been replaced since the event was raised, for instance after a change of
  // address family; such an event says nothing about the current connection.
  if (socket != socket_) {
    RTLOG_F(LS_ERROR) << "socket object is diff form this." << " this=" << this;
    return;
  }
  rtc::CritScope scope(io_lock_);
  RecordLocalAddress();
  connected_ms_ = CRtTimeValue::Time();
  if (socket->GetState() == rtc::Socket::CS_CONNECTED) {
    // Records go out as they are sent: a request written while the last
    // one is unacknowledged must not wait for the peer's delayed ack.
    socket->SetOption(rtc::Socket::OPT_NODELAY, 1);
    ++connect_attempt_;
    // Stored before the notification, so a listener that reacts to it already sees SS_CONNECTED,
    // the state Send insists on.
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

// An empty string is refused with kSignalIllegalArgument by the length check below, although
// PackSignalRecord would frame it.
int TCPSignalChannelImp::Send(const std::string& record) {
  return Send(record.data(), static_cast<int>(record.size()));
}

int TCPSignalChannelImp::Send(const char* data, int len) {
  if (!data || len <= 0)
    return kSignalIllegalArgument;
  // Held for the whole call, so records from several threads go out one after the other and the
  // resolver's answer cannot replace socket_ midway. io_lock_ is taken inside it, only around the
  // write.
  rtc::CritScope scope(lock_);
  if (!socket_ || state_.load() != SS_CONNECTED)
    return kSignalNetworkFailure;
  uint16_t record_size = 0;
  // "hello" becomes 7 bytes, 0x00 0x05 and the text. The longest payload accepted is 32765 bytes,
  // a record of 32767.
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
  // Anything but the full count is a failure, a negative error result included. The unsent part is
  // not queued.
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
  // A listener may drop the last outside reference while records are delivered. This one keeps the
  // object alive until the function returns.
  ScopedSelfRef ref(this);
  {
    rtc::CritScope io(io_lock_);
    if (!buffer_)
      return;
    // Reads until the socket has nothing more to give, so one event may bring in many records or
    // part of one.
    while (true) {
      const int n = socket_->Recv(buffer_->free_data(), buffer_->free_size());
      if (n <= 0)
        break;
      buffer_->Added(n);
      // With no free room the next Recv would be asked for zero bytes. Leaving the loop lets
      // DeliverRecords make room; unread bytes wait in the socket for a later read.
      if (buffer_->full()) {
        RTLOG_F(LS_ERROR) << "Read Buff is full!" << " this=" << this;
        break;
      }
    }
  }
  // Called after io_lock_ is released, so this function does not hold it while listeners run. A
  // true result means the start of an unfinished record stays in the buffer.
  if (DeliverRecords()) {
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
    // Must come before the close below, while the socket can still tell its local address.
    RecordLocalAddress();
    RTLOG_F(LS_INFO) << "localaddress = " << local_ip_
                     << "localport = " << local_port_ << " this=" << this;
  }
  CloseLaterAndReport();
}

int TCPSignalChannelImp::DisConnect() {
  RTLOG_F(LS_INFO) << " this=" << this;
  return DisConnectSocket();
}

void TCPSignalChannelImp::GetLocalEndpoint(std::string& ip, int& port) {
  rtc::CritScope io(io_lock_);
  // With nothing recorded the caller's ip keeps its value while port becomes 0: "keep" and -5 come
  // back as "keep" and 0.
  if (!local_ip_.empty())
    ip = local_ip_;
  port = local_port_;
}

}  // namespace rtcbase
